#include "surface_draw.h"
