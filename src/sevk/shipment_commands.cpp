// Registers the shipment merge and label document commands with the bridge.
#include "lib/bridge.hpp"

namespace varduna::lib {

void register_shipment_commands(Bridge& /*bridge*/) {}

}  // namespace varduna::lib
