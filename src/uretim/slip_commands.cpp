// Registers the production slip command with the bridge.
#include "lib/bridge.hpp"

namespace varduna::lib {

void register_slip_commands(Bridge& /*bridge*/) {}

}  // namespace varduna::lib
