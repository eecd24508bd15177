// Our own declaration of the dynamic loader's call that the sample host
// application uses to find itself; see os/log.h.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The executable's path into buffer, 0; or -1 and the size it needs in
// *size when buffer is too small.
int _NSGetExecutablePath(char* buffer, uint32_t* size);

#ifdef __cplusplus
}
#endif
