#include "choice_engine.h"
