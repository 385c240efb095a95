// How an NFBActionButton shows a touch: it fades (the default), shows nothing, or shrinks a
// little with a spring. A plain value.
#pragma once

enum class NFBActionButtonSelectionStyle { fading, none, zoom };
