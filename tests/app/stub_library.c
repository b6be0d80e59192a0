/* A library of the name of a system library that has none of its functions: what the program finds when
   the real one is missing or of another kind. */
int qingjian_stub_library(void) {
    return 0;
}
