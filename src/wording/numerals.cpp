#include "numerals.h"
