#include "Program.h"

int main(int argc, char** argv) {
    return qingjianMain(argc, argv);
}
