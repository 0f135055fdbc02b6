// The module of Rowpilot.ocx: its classes AdvBar and PublicTypes and their
// registration.
#pragma once

#include "host/module.h"

namespace rowpilot {

host::Module& TheModule();

}  // namespace rowpilot
