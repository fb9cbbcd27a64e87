// Filled below.
#include <gtest/gtest.h>
