#include "game/player.h"

namespace game {

PlayerRecord Player;

}  // namespace game
