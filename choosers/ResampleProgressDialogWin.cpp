/*
 * Hands each percentage to ProgressStep and turns its nonzero result into true.
 */
#include "choosers/ResampleProgressDialog.h"

#include "choosers/ProgressDialog.h"

bool ResampleProgressDialog::Step(int percent) { return ProgressStep(dialog_, percent) != 0; }
