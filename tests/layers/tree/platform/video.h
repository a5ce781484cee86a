// A header of the platform.
#pragma once
