/* SPDX-License-Identifier: GPL-3.0-or-later */
/* A plain sequential C client of the driver service protocol, as a yardstick for the
 * utility's own client: each step waits for its answer before the next one is sent. */
#ifndef ZV_BENCH_SEQUENTIAL_CLIENT_H
#define ZV_BENCH_SEQUENTIAL_CLIENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One full request: search the registry folder `registry` for the last "Trelvane-<n>"
 * entry, connect, open, the structure call `selector` with `length` bytes of `buffer` in and
 * as much room out, the method-1 call, close. Returns 0 and the answer in `buffer` (its
 * length in *returned), or -1. */
int SequentialClientRequest(const char* registry, uint32_t selector, void* buffer, uint32_t length,
                            uint32_t* returned);

#ifdef __cplusplus
}
#endif

#endif
