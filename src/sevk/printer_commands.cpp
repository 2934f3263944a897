// Registers the printer, printing and preview commands with the bridge.
#include "lib/bridge.hpp"

namespace varduna::lib {

void register_printer_commands(Bridge& /*bridge*/) {}

}  // namespace varduna::lib
