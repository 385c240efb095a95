// The SDK library declares functions only.
#pragma once
