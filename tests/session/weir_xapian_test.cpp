// weir_xapian_test.cpp: placeholder
#include <gtest/gtest.h>
