// The standard controls of the host run time, one header each under
// runtime/controls/: command button, label, text box, list box, combo box,
// check box, option button, frame, picture box, image, image list and timer.
// Each keeps its own properties, raises its events and paints itself in the
// classic look. A program that builds forms includes this header.
#pragma once

#include "runtime/controls/check_box.h"
#include "runtime/controls/combo_box.h"
#include "runtime/controls/command_button.h"
#include "runtime/controls/frame.h"
#include "runtime/controls/image.h"
#include "runtime/controls/image_list.h"
#include "runtime/controls/label.h"
#include "runtime/controls/list_box.h"
#include "runtime/controls/option_button.h"
#include "runtime/controls/picture_box.h"
#include "runtime/controls/text_box.h"
#include "runtime/controls/timer.h"
