#include "platform_utils.h"
