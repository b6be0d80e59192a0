#pragma once

#include <QString>

// Where the program keeps its files when neither --home nor QINGJIAN_HOME names a
// folder. Built and started from its build folder, or copied whole into a folder
// of its own, the program folder is the executable's folder, which holds the
// database. An installed program (bin/qingjian with its samples in
// share/qingjian/) cannot write beside its executable: its program folder is the
// user's data folder, filled at the first start from the installed samples.

struct ProgramFolderPlaces {
    QString executableFolder;      // ends in '/'
    bool executableFolderWritable; // whether files can be made there
    QString samplesFolder;         // the installed samples, ends in '/'; need not exist
    QString userFolder;            // the user's program folder, ends in '/'
};

// The executable's folder when it holds the database (TDM::DatabaseFileName), or when it can be written
// and no installed samples lie beside it; the user's folder otherwise (an
// installed program, or a folder nobody can write).
QString chooseProgramFolder(const ProgramFolderPlaces& places);

// The user's program folder, or why the user has none.
struct UserProgramFolder {
    QString folder;  // ends in '/'; empty when there is none
    QString problem; // why there is none
};

// $XDG_DATA_HOME/qingjian/, or HOME/.local/share/qingjian/ when XDG_DATA_HOME is unset or not an
// absolute path (as the XDG base directory rules say); HOME is the environment's, or when that is
// unset or not an absolute path the user's home folder in the password database (accountHome).
// The values are the bytes the system gives. None when no home folder is an absolute path, or
// when the folder's name is no UTF-8 (a QString would name another folder): never a folder
// under the file system's root that nobody asked for.
UserProgramFolder userProgramFolderFrom(const QByteArray& dataHome, const QByteArray& home,
                                        const QByteArray& accountHome);

// The same, from this process's environment and its user's entry in the password database.
UserProgramFolder userProgramFolder();

// Copies into folder what it lacks of the samples (every file under samples, in
// its sub-folder), never replacing a file that is there. A folder that does not
// exist yet is filled beside it and then renamed into place, so nobody sees it
// half-filled; in a folder that exists each missing file appears whole (copied
// under a temporary name, then renamed), and a start after one that was cut off
// copies what is still missing. Samples that do not exist fill nothing. Answers
// why it failed; empty on success.
QString fillProgramFolder(const QString& samples, const QString& folder);
