# Sourced by the build and test scripts: as many build and test jobs as the machine has processors,
# or TRELVANE_JOBS when it is set (to leave cores to other work). CMake and CTest read these two.
TRELVANE_JOBS=${TRELVANE_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$TRELVANE_JOBS
export CTEST_PARALLEL_LEVEL=$TRELVANE_JOBS
