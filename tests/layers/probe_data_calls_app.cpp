// The data layer calling into the main program: the lock of the program folder.
#include <QLockFile>

bool lockProgramFolder(QLockFile& lock);

bool probeDataCallsApp(QLockFile& lock) {
    return lockProgramFolder(lock);
}
