// Registers the file commands (exists, open, clipboard) with the bridge.
#include "lib/bridge.hpp"

namespace varduna::lib {

void register_file_commands(Bridge& /*bridge*/) {}

}  // namespace varduna::lib
