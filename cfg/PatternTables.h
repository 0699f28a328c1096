// The three tables of a pattern store that the converter fills (classes by id, patterns by id and
// the member index), the owner of every record it creates, and the writer of the patterns file.
#pragma once

#include "patterns/EquivalenceClass.h"
#include "patterns/Pattern.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace cfg {

class PatternTables {
public:
    struct SlotPattern {
        tessel::Pattern* pattern;
        tessel::EquivalenceClass* equClass;
    };

    // Adds the pattern with this id and sequence; its signature is its id.
    tessel::Pattern& addPattern(long id, const std::vector<long>& sequence);
    // Adds a pattern of one slot whose class, owned by the pattern, gets classId and is entered
    // into classes under it.
    SlotPattern addSlotPattern(long patternId, long classId);

    // The patterns file: the class count and the classes, the pattern count and the patterns in
    // ascending id, the member count and the (member, class) pairs, all with no id moved. The
    // record writers mirror their records to log.
    void write(std::ostream& data, std::ostream& log) const;

    // Classes are owned by the pattern whose slot they fill; classes only refers to them.
    std::unordered_map<long, tessel::EquivalenceClass*> classes;
    std::multimap<long, std::unique_ptr<tessel::Pattern>> byId;
    std::multimap<long, long> memberIndex;  // class ids of a member in the order entered
};

}  // namespace cfg
