#pragma once
// The certificate form's record navigator is the platform's navigator bar,
// under the name the form's code uses.
#include "platform/dataset/widgets/DBNavigator.h"

using TDBNavigator = DBNavigator;
