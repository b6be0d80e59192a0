/* Builds a template database from SQL files: makedb OUT.db FILE.sql...
 * The files run in order inside one transaction; the result replaces OUT.db
 * only when every statement succeeded. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Returns the file as a NUL-terminated heap string that the caller frees, or NULL on failure. An
   empty file gives "", which sqlite3_exec accepts as a script with no statements. */
static char* readAll(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        perror(path);
        return NULL;
    }
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* buf = malloc((size_t)n + 1);
    if (buf && fread(buf, 1, (size_t)n, f) != (size_t)n) {
        free(buf);
        buf = NULL;
    }
    if (buf)
        buf[n] = 0;
    fclose(f);
    return buf;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: makedb OUT.db FILE.sql...\n");
        return 2;
    }
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.tmp", argv[1]);
    /* A leftover temp file would be opened as an existing database, and its tables could clash
       with the scripts' CREATE statements. */
    remove(tmp);
    sqlite3* db = NULL;
    if (sqlite3_open(tmp, &db) != SQLITE_OK) {
        fprintf(stderr, "makedb: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    int ok = sqlite3_exec(db, "BEGIN", NULL, NULL, NULL) == SQLITE_OK;
    for (int i = 2; ok && i < argc; ++i) {
        char* sql = readAll(argv[i]);
        char* err = NULL;
        /* When readAll fails, sqlite3_exec is skipped and err stays NULL, which selects the
           "cannot read" text; both frees below accept NULL. */
        if (!sql || sqlite3_exec(db, sql, NULL, NULL, &err) != SQLITE_OK) {
            fprintf(stderr, "makedb: %s: %s\n", argv[i], err ? err : "cannot read");
            ok = 0;
        }
        sqlite3_free(err);
        free(sql);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", NULL, NULL, NULL) == SQLITE_OK;
    /* Closing before the rename releases the file; after a failed script it also rolls back the
       open transaction. */
    sqlite3_close(db);
    if (!ok || rename(tmp, argv[1]) != 0) {
        remove(tmp);
        fprintf(stderr, "makedb: %s not written\n", argv[1]);
        return 1;
    }
    return 0;
}
