// kvpages: opens Halvora's property frame.
#include "tools/PageEditor.h"

#include <cstdio>

int main(int argc, char** argv) {
    PageEditorOptions options;
    std::string message;
    // Status 2 is kept for a bad command line; otherwise RunPageEditor's 0 or 1 is passed on.
    if (!ParsePageEditorOptions(argc, argv, &options, &message)) {
        std::fprintf(stderr, "kvpages: %s\n%s", message.c_str(), PageEditorUsage().c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(PageEditorUsage().c_str(), stdout);
        return 0;
    }
    const int status = RunPageEditor(options, &message);
    // A successful run can leave a message too, so the status chooses the stream.
    if (!message.empty()) {
        std::fprintf(status ? stderr : stdout, "kvpages: %s\n", message.c_str());
    }
    return status;
}
