#include "AnsiText.h"
