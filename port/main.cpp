/*
 * Passes the arguments to runProcess and returns its result as exit status.
 */
#include "port/PortMain.h"

int main(int argc, char** argv) {
    return Port::runProcess(argc, argv);
}
