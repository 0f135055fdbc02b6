// The four entry points of Rowpilot.ocx.
#include "rowpilot/library.h"

HOST_EXPORT_MODULE(rowpilot::TheModule)
