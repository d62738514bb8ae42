// This game's skin settings: the framework's skin settings as they are, with nothing of the
// game's own. The application owns the one object and hands it out as the skin settings.
#pragma once

#include "framework/app/SkinSettings.h"

class CVariantSkinSettings : public CSkinSettings {};
