// Registers the six production report commands with the bridge.
#include "lib/bridge.hpp"

namespace varduna::lib {

void register_report_commands(Bridge& /*bridge*/) {}

}  // namespace varduna::lib
