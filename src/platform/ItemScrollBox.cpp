#include "ItemScrollBox.h"
