// kvrender: renders a WAVE file through the convolution engine alone, with
// no DirectShow: the same options and output as the Windows graph tool. It
// also writes the test tone and recovers impulses from its recordings.
#include "tools/EngineRender.h"
#include "tools/MeasureCommands.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (IsMeasureCommand(argc, argv))
        return MeasureToolMain(argc, argv, "kvrender");
    const int status = RenderToolMain(argc, argv, "kvrender", false, RenderFileWithEngine);
    if (status == RenderExitOk && AsksForHelp(argc, argv))
        std::printf("\n%s", MeasureUsage("kvrender").c_str());
    return status;
}
