// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <cstring>

// VmHWM is the kernel's high-water mark of resident memory, the figure /usr/bin/time -f %M
// prints; reading it here spares the scripts that package. In KiB, of the process whose status
// file is given (this one by default), or -1.
inline long long peakResidentKib(const char *statusPath = "/proc/self/status")
{
    std::FILE *status = std::fopen(statusPath, "r");
    if (!status)
        return -1;
    char line[256];
    long long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            std::sscanf(line + 6, "%lld", &kib);
            break;
        }
    }
    std::fclose(status);
    return kib;
}
