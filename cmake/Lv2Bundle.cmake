# Corrections to the Turtle files that JUCE's LV2 helper writes into the bundle after each link, so that the
# bundle validates against the LV2 vocabularies (sord_validate) and hosts report it correctly. Included from
# Plugin.cmake it adds the post-build step; run with -P (ZORO_LV2_BUNDLE, ZORO_LV2_URI, ZORO_COMPANY_EMAIL)
# it edits the bundle.
#
# What is corrected, and why:
# - ui.ttl lists ui:noUserResize, a feature, as extension data, and opts:interface, extension data, as an
#   optional feature. Hosts ask for extension data at run time, so the lists only need to be true.
# - dsp.ttl classes every effect as a plain lv2:Plugin, which hosts file under "Plugin": the plug-in is an
#   lv2:CompressorPlugin. It gets a doap:maintainer and a doap:release, which belong to a doap:Project, so
#   the plug-in is declared a project as well (lilv reads the maintainer from the plug-in either way).
# - dsp.ttl gives the maintainer the mailbox <ADDRESS>, a relative IRI that resolves to a file beside
#   dsp.ttl: lv2info showed that file as the author's e-mail address. The mailbox is a mailto: IRI.
# - The factory presets in manifest.ttl store the state key <URI:Program>, which nothing defines, and have
#   no comment: Ardour counts a preset without a comment as one of the user's own.
#
# Left as JUCE writes it: lv2:portProperty lv2:toggled and lv2:enumeration on the two switch parameters.
# The property is defined for ports only, but hosts, JUCE's own among them, read it on lv2:Parameter
# subjects to show the parameters as switches; the bundle check filters exactly that complaint.

if(NOT CMAKE_SCRIPT_MODE_FILE)
    add_custom_command(TARGET ZororevaVevu_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DZORO_LV2_BUNDLE=$<TARGET_FILE_DIR:ZororevaVevu_LV2>"
                "-DZORO_LV2_URI=${ZORO_LV2_URI}" "-DZORO_COMPANY_EMAIL=${ZORO_COMPANY_EMAIL}"
                -P "${CMAKE_CURRENT_LIST_FILE}"
        COMMENT "Correcting the LV2 bundle's Turtle files"
        VERBATIM)
    return()
endif()

# Replaces one passage of a Turtle file, once. A passage that is not there means JUCE now writes the file
# differently, which the bundle check reports: a warning here rather than a broken build.
function(zoro_correct_turtle file original corrected)
    file(READ "${ZORO_LV2_BUNDLE}/${file}" text)
    if(NOT corrected STREQUAL "")
        string(FIND "${text}" "${corrected}" done)
        if(NOT done EQUAL -1)
            return()
        endif()
    endif()
    string(FIND "${text}" "${original}" position)
    if(position EQUAL -1 AND corrected STREQUAL "")
        return() # removed already
    elseif(position EQUAL -1)
        message(WARNING "${file}: the passage to correct was not found:\n${original}")
        return()
    endif()
    string(REPLACE "${original}" "${corrected}" text "${text}")
    file(WRITE "${ZORO_LV2_BUNDLE}/${file}" "${text}")
endfunction()

zoro_correct_turtle(ui.ttl
    "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;"
    "\t\topts:interface ,\n\t\tui:resize ;")
zoro_correct_turtle(ui.ttl
    "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;"
    "\t\tui:noUserResize ,\n\t\topts:options ;")

zoro_correct_turtle(dsp.ttl
    "\ta lv2:Plugin ;\n\tdoap:name"
    "\ta lv2:CompressorPlugin , doap:Project ;\n\tdoap:name")
zoro_correct_turtle(dsp.ttl
    "\t\tfoaf:mbox <${ZORO_COMPANY_EMAIL}> ;\n"
    "\t\tfoaf:mbox <mailto:${ZORO_COMPANY_EMAIL}> ;\n")

zoro_correct_turtle(manifest.ttl
    "@prefix rdfs:"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n@prefix rdfs:")
zoro_correct_turtle(manifest.ttl
    "rdfs:seeAlso <dsp.ttl> .\n"
    "rdfs:seeAlso <dsp.ttl> .\n\n<${ZORO_LV2_URI}:Program>\n\ta rdf:Property ;\n\trdfs:label \"Program\" ;\n\trdfs:comment \"The factory program that a preset selects, counted from 0.\" ;\n\trdfs:range xsd:int .\n")

# Each factory preset gets a comment after its label.
file(READ "${ZORO_LV2_BUNDLE}/manifest.ttl" manifest)
string(REGEX REPLACE "(\ta pset:Preset ;\n\tlv2:appliesTo <[^>]+> ;\n\trdfs:label \"[^\"]*\" ;\n)(\tstate:state)"
    "\\1\trdfs:comment \"Zororeva Vevu factory preset\" ;\n\\2" commented "${manifest}")
if(NOT commented STREQUAL manifest)
    file(WRITE "${ZORO_LV2_BUNDLE}/manifest.ttl" "${commented}")
endif()
