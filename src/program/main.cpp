/*
 * Passes the process's arguments to the program and returns its exit status.
 */
#include "program/run.h"

int main(int argc, char** argv) {
  return kestrow::run(argc, argv);
}
