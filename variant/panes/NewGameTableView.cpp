#include "variant/panes/NewGameTableView.h"

IMPLEMENT_DYNCREATE(CNewGameTableView, CMJGameTableView2)
