// The bridge registers every command; the production slip, report and shipment commands need
// libzip, PCRE2, pugixml and libxlsxwriter, which have no Windows build here, so the Windows test
// program has none of them and registers nothing for them.
#include "lib/bridge.hpp"

namespace varduna::lib {

void register_slip_commands(Bridge&) {}
void register_report_commands(Bridge&) {}
void register_shipment_commands(Bridge&) {}

}  // namespace varduna::lib
