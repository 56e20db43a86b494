/* A shared library for the loader's tests: one entry point and one value to find. */

int ChenglanSampleAnswer(void);
int ChenglanSampleValue = 7;

int ChenglanSampleAnswer(void) {
    return 42;
}
