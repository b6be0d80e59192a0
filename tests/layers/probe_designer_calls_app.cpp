// The designer calling into the main program.
#include <QLockFile>

bool lockProgramFolder(QLockFile& lock);

bool probeDesignerCallsApp(QLockFile& lock) {
    return lockProgramFolder(lock);
}
