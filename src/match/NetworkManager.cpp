#include "src/match/NetworkManager.h"
