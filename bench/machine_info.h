// What every benchmark figure is printed with: the CPU it was measured on
// and the codec kernels the public routines selected there.
#pragma once

#include "codec/codec_fast.h"

#include <fstream>
#include <string>

// The "model name" of /proc/cpuinfo, or "unknown".
inline std::string CpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

inline std::string SelectedKernels()
{
    return std::string("EDC ") + SelectedEdcRoutine().name + ", P/Q " + SelectedEccKernels().name + ", sector check " +
           SelectedSectorVerifier().name;
}
