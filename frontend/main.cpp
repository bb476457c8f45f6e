/*
 * Runs as zovik401 when ZOVIK_VARIANT is 401, otherwise, even if undefined, as zovik402.
 */
#include "frontend/run.h"

int main(int argc, char** argv) {
#if ZOVIK_VARIANT == 401
  return zovik::run(argc, argv, zovik::deliverable::zovik401);
#else
  return zovik::run(argc, argv, zovik::deliverable::zovik402);
#endif
}
