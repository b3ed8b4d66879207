#include "options/option_reader.h"

OptionsResult read_options(ArgumentList /*args*/) {
    return {};
}
