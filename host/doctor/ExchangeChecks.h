#pragma once

#include <string>

#include "exchange/HostFileSystem.h"
#include "host/doctor/CheckLine.h"

namespace skiffwise {

// The checks that every system can make: the exchange directory and its
// Requests folder, the snapshot as the extension reads it, and the requests
// waiting for the host application, in that order.
void checkExchange(const std::string& exchangeDirectory, HostFileSystem& files, FileTime now,
                   const CheckReport& report);

}  // namespace skiffwise
