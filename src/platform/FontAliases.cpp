#include "FontAliases.h"
