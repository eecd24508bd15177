#pragma once

namespace skiffwise::bench {

// Makes simdjson's kernel of the reader's vector width the active one, so
// that its DOM parse and On-Demand's stage 1, which runs on the active
// kernel, both run it: on x86-64 the 16-byte "westmere", the width of the
// reader's SSE2 and of NEON. Elsewhere simdjson's own pick stands. Returns
// the name of the active kernel; call it before a parser allocates.
const char* useComparisonKernel();

}  // namespace skiffwise::bench
