#include "keyboard_nav.h"
