#pragma once

// Whether a marker search tells letter case apart; Ignore folds only A-Z onto a-z.
enum class MarkerCase { Ignore, Respect };
