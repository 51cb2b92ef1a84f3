// kvgraphrender: renders a WAVE file through Halvora in the system's filter
// graph manager.
#include "tools/GraphRender.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int status = RenderToolMain(argc, argv, "kvgraphrender", true, RenderFileThroughGraph);
    // scripts/render.sh tells a run that ended by itself from one whose Wine
    // was ended under it, which may leave with status 0: the file named by
    // KV_RENDER_DONE receives the status.
    if (const char* done = std::getenv("KV_RENDER_DONE")) {
        if (std::FILE* file = std::fopen(done, "w")) {
            std::fprintf(file, "%d\n", status);
            std::fclose(file);
        }
    }
    return status;
}
