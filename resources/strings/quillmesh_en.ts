<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="HTS_SID_WANT_TO_EXIT">
        <source>Do you want to exit?</source>
        <translation>Do you want to exit?</translation>
    </message>
    <message id="COM_SID_SHOW_PASSWORD">
        <source>Show password</source>
        <translation>Show password</translation>
    </message>
    <message id="COM_TV_SID_INPUT_PASSWORD">
        <source>Enter password</source>
        <translation>Enter password</translation>
    </message>
    <message id="All">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="HTS_SID_HOME">
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message id="COM_TV_SID_CLOCK">
        <source>Clock</source>
        <translation>Clock</translation>
    </message>
    <message id="OSD_HOME_SETTINGS">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="QM_MENU_QUIT">
        <source>Quit Quillmesh</source>
        <translation>Quit Quillmesh</translation>
    </message>
    <message id="HTS_SID_NON_VELMORA_QUILLMESH">
        <source>Velmora Quillmesh</source>
        <translation>Velmora Quillmesh</translation>
    </message>
    <message id="PC_APP_PENDING_STRING88">
        <source>Searching for speakers on your network…</source>
        <translation>Searching for speakers on your network…</translation>
    </message>
    <message id="PC_APP_DEFAULT_RESOLUTION">
        <source>Quillmesh is made for screens at least 1200 points wide. On this screen parts of the main window may not be visible.</source>
        <translation>Quillmesh is made for screens at least 1200 points wide. On this screen parts of the main window may not be visible.</translation>
    </message>
    <message id="HTS_SID_ADD_SPEAKER_QUILLMESH">
        <source>No speaker was found on this network. Add a speaker to start listening.</source>
        <translation>No speaker was found on this network. Add a speaker to start listening.</translation>
    </message>
    <message id="COM_SID_NEXT">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="HTS_ADD_SPEAKER">
        <source>Add Speaker</source>
        <translation>Add Speaker</translation>
    </message>
    <message id="HTS_SID_GO_COM_WIRELESS_WIFI_NETWORK_CONNECTED">
        <source>This computer is not connected to a network. Connect it to your wireless network, then click Next.</source>
        <translation>This computer is not connected to a network. Connect it to your wireless network, then click Next.</translation>
    </message>
    <message id="COM_SID_GROUP">
        <source>Group</source>
        <translation>Group</translation>
    </message>
    <message id="HTS_OSD_SURROUND">
        <source>Surround</source>
        <translation>Surround</translation>
    </message>
    <message id="PC_APP_PENDING_STRING12">
        <source>This Computer</source>
        <translation>This Computer</translation>
    </message>
    <message id="Queue">
        <source>Queue</source>
        <translation>Queue</translation>
    </message>
    <message id="No Source">
        <source>No Source</source>
        <translation>No Source</translation>
    </message>
    <message id="No Artist">
        <source>No Artist</source>
        <translation>No Artist</translation>
    </message>
    <message id="HDMI1">
        <source>HDMI 1</source>
        <translation>HDMI 1</translation>
    </message>
    <message id="HDMI2">
        <source>HDMI 2</source>
        <translation>HDMI 2</translation>
    </message>
    <message id="Bookmark has been added">
        <source>Bookmark has been added</source>
        <translation>Bookmark has been added</translation>
    </message>
    <message id="Failed to add bookmark">
        <source>Failed to add bookmark</source>
        <translation>Failed to add bookmark</translation>
    </message>
    <message id="Failed to get track information">
        <source>Failed to get track information</source>
        <translation>Failed to get track information</translation>
    </message>
    <message id="Why this track?">
        <source>Why this track?</source>
        <translation>Why this track?</translation>
    </message>
    <message id="More Information">
        <source>More Information</source>
        <translation>More Information</translation>
    </message>
    <message id="About this Mix">
        <source>About this Mix</source>
        <translation>About this Mix</translation>
    </message>
    <message id="Playlist ended">
        <source>Playlist ended</source>
        <translation>Playlist ended</translation>
    </message>
    <message id="COM_TV_SID_REMOVED_FROM_FAVORITES">
        <source>Removed from Favourites</source>
        <translation>Removed from Favourites</translation>
    </message>
    <message id="HTS_SID_REMOVED_FROM_PLAYLIST">
        <source>Removed from playlist</source>
        <translation>Removed from playlist</translation>
    </message>
    <message id="HTS_SID_ADDED_YOUR_FAVORITES">
        <source>Added to your Favourites</source>
        <translation>Added to your Favourites</translation>
    </message>
    <message id="COM_UNABLE_TO_PLAY_THIS_TRACK">
        <source>Unable to play this track</source>
        <translation>Unable to play this track</translation>
    </message>
    <message id="COM_STR_SETUP">
        <source>Set Up</source>
        <translation>Set Up</translation>
    </message>
    <message id="COM_SID_EDIT">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="COM_POPUP_UNGROUP_KR_BALNK">
        <source>Ungroup</source>
        <translation>Ungroup</translation>
    </message>
    <message id="COM_SID_BACK">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="COM_TV_SID_OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="HTS_SID_DEVICE_CONNECTED">
        <source>A device is connected.</source>
        <translation>A device is connected.</translation>
    </message>
    <message id="HTS_SID_DISCONNECT_BLUETOOTH">
        <source>Disconnect Bluetooth</source>
        <translation>Disconnect Bluetooth</translation>
    </message>
    <message id="HTS_SID_DISCONNECT_SPEAEKR_MOBILE_DISCONNET_NEW">
        <source>Disconnect the device to play from Wi-Fi again.</source>
        <translation>Disconnect the device to play from Wi-Fi again.</translation>
    </message>
    <message id="COM_TV_SID_DISCONNECT">
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message id="COM_BDP_SID_FUNCTION_AUX_TEXT">
        <source>AUX</source>
        <translation>AUX</translation>
    </message>
    <message id="COM_SID_BLUETOOTH_KR_ENG">
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message id="HTS_SID_LISTEN_STORED_MUSIC_BLUETOOTH">
        <source>Listen to music stored on a phone, tablet or computer over Bluetooth.</source>
        <translation>Listen to music stored on a phone, tablet or computer over Bluetooth.</translation>
    </message>
    <message id="COM_TV_SID_TV_SOUND_CONNECT">
        <source>TV SoundConnect</source>
        <translation>TV SoundConnect</translation>
    </message>
    <message id="HTS_SID_BOOST_SOUND_SPEAKER_VELMORA_TV">
        <source>Play the sound of your TV through the speaker.</source>
        <translation>Play the sound of your TV through the speaker.</translation>
    </message>
    <message id="HTS_SID_LISTEN_MUSIC_FROM_AUDIO_AUX_CABLE">
        <source>Listen to music from an audio device connected with an AUX cable.</source>
        <translation>Listen to music from an audio device connected with an AUX cable.</translation>
    </message>
    <message id="COM_SID_HDMI">
        <source>HDMI</source>
        <translation>HDMI</translation>
    </message>
    <message id="HTS_SID_PLAY_AUDIO_FROM_EXTERNAL_SPEAKER_HDMI_CBLE">
        <source>Play audio from an external device connected with an HDMI cable.</source>
        <translation>Play audio from an external device connected with an HDMI cable.</translation>
    </message>
    <message id="HTS_SID_NON_COAXIAL">
        <source>Coaxial</source>
        <translation>Coaxial</translation>
    </message>
    <message id="HTS_SID_PLAY_AUDIO_FORM_EXTERNAL_DEVICE_COAXIAL_CABLE">
        <source>Play audio from an external device connected with a coaxial cable.</source>
        <translation>Play audio from an external device connected with a coaxial cable.</translation>
    </message>
    <message id="HTS_SID_NON_D_IN">
        <source>D.IN</source>
        <translation>D.IN</translation>
    </message>
    <message id="HTS_SID_NON_OPTICAL">
        <source>Optical</source>
        <translation>Optical</translation>
    </message>
    <message id="HTS_SID_PLAY_AUDIO_FORM_EXTERNAL_DEVICE_DIN_CABLE">
        <source>Play audio from an external device connected to D.IN.</source>
        <translation>Play audio from an external device connected to D.IN.</translation>
    </message>
    <message id="HTS_SID_PLAY_AUDIO_FROM_EXTERNAL_SHOW_ABOVE">
        <source>Play audio from an external device connected with an optical cable.</source>
        <translation>Play audio from an external device connected with an optical cable.</translation>
    </message>
    <message id="COM_SID_CONNECTED">
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message id="COM_SID_NOT_CONNECTED_KR_NOT">
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message id="HTS_SID_NO_FILE">
        <source>No playable file</source>
        <translation>No playable file</translation>
    </message>
    <message id="HTS_SID_LIVING_ROOM">
        <source>Living Room</source>
        <translation>Living Room</translation>
    </message>
    <message id="HTS_SID_BEDROOM">
        <source>Bedroom</source>
        <translation>Bedroom</translation>
    </message>
    <message id="HTS_SID_BATHROOM">
        <source>Bathroom</source>
        <translation>Bathroom</translation>
    </message>
    <message id="HTS_SID_ROMM">
        <source>Room</source>
        <translation>Room</translation>
    </message>
    <message id="HTS_SID_SMAL_ROMM">
        <source>Small Room</source>
        <translation>Small Room</translation>
    </message>
    <message id="COM_SID_TRANS_KITCHEN">
        <source>Kitchen</source>
        <translation>Kitchen</translation>
    </message>
    <message id="HTS_LIBRARY">
        <source>Library</source>
        <translation>Library</translation>
    </message>
    <message id="HTS_SID_OFFICE">
        <source>Office</source>
        <translation>Office</translation>
    </message>
    <message id="COM_SID_EQUALIZER">
        <source>Equalizer</source>
        <translation>Equalizer</translation>
    </message>
    <message id="COM_SID_SPEAKER">
        <source>Speaker</source>
        <translation>Speaker</translation>
    </message>
    <message id="HTS_SID_GOUPING_WAIT">
        <source>Grouping. Please wait...</source>
        <translation>Grouping. Please wait...</translation>
    </message>
    <message id="HTS_SID_UNGROUPING_WAIT">
        <source>Ungrouping. Please wait...</source>
        <translation>Ungrouping. Please wait...</translation>
    </message>
    <message id="HTS_SID_NOT_ABLE_GROUP_SPEAKER_TAP_UNGROUP">
        <source>Could not group the speakers. Tap to ungroup.</source>
        <translation>Could not group the speakers. Tap to ungroup.</translation>
    </message>
    <message id="HTS_SID_NO_MUSIC_LOWER">
        <source>No music</source>
        <translation>No music</translation>
    </message>
    <message id="PC_APP_PENDING_STRING70">
        <source>Choose something to play</source>
        <translation>Choose something to play</translation>
    </message>
    <message id="COM_SNDFILEDLG_READY">
        <source>Ready</source>
        <translation>Ready</translation>
    </message>
    <message id="COM_SID_PLAY">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="COM_SID_ADD_TO_PLAYLIST">
        <source>Add to playlist</source>
        <translation>Add to playlist</translation>
    </message>
    <message id="COM_TEXT_PLAYLIST_ADD_P_KR_LIST">
        <source>Create playlist</source>
        <translation>Create playlist</translation>
    </message>
    <message id="HTS_SID_ADD_TO_QUEUE">
        <source>Add to queue</source>
        <translation>Add to queue</translation>
    </message>
    <message id="COM_IDWS_MOIP_SKYPE_REMOVE_KR_MNT">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="COM_SID_DELETE">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="PC_APP_AMAZON_SEARCH">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="COM_SID_REFRESH">
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="COM_SID_NAME">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="COM_SID_ALBUM">
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message id="COM_SID_ARTIST">
        <source>Artist</source>
        <translation>Artist</translation>
    </message>
    <message id="COM_SID_TIME_KR_TIME">
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message id="COM_SID_GENRE">
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message id="COM_TV_SID_SONG">
        <source>Song</source>
        <translation>Song</translation>
    </message>
    <message id="COM_TV_SID_SONGS">
        <source>Songs</source>
        <translation>Songs</translation>
    </message>
    <message id="Play Song">
        <source>Play Song</source>
        <translation>Play Song</translation>
    </message>
    <message id="HTS_SID_PLAYON_DIFFERENT_SPEAKER">
        <source>Play on a different speaker</source>
        <translation>Play on a different speaker</translation>
    </message>
    <message id="PC_APP_PENDING_STRING7">
        <source>Add to favourites</source>
        <translation>Add to favourites</translation>
    </message>
    <message id="HTS_SID_MIX_QUEUE_CANNOT_EXCEDD_SONGS">
        <source>The queue cannot hold more than %@ songs.</source>
        <translation>The queue cannot hold more than %@ songs.</translation>
    </message>
    <message id="HTS_SID_QUEUE">
        <source>Queue</source>
        <translation>Queue</translation>
    </message>
    <message id="HTS_SID_REMOVE_ALL">
        <source>Remove all</source>
        <translation>Remove all</translation>
    </message>
    <message id="HTS_SID_REMOVE_ALL_SELECTED_SOGNS">
        <source>Remove all songs from the queue?</source>
        <translation>Remove all songs from the queue?</translation>
    </message>
    <message id="COM_HTS_SAVE_AS_PLAYLIST">
        <source>Save as playlist</source>
        <translation>Save as playlist</translation>
    </message>
    <message id="PC_APP_PENDING_STRING6">
        <source>Remove from favourites</source>
        <translation>Remove from favourites</translation>
    </message>
    <message id="USB">
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message id="HTS_SID_ADDED_TO_YOUR_QUEUE">
        <source>Added to your queue.</source>
        <translation>Added to your queue.</translation>
    </message>
    <message id="HTS_SID_ADDED_TO_YOUR_PLAYLIST">
        <source>Added to your playlist.</source>
        <translation>Added to your playlist.</translation>
    </message>
    <message id="HTS_SID_PLAYIST_CREATED">
        <source>Playlist created.</source>
        <translation>Playlist created.</translation>
    </message>
    <message id="COM_SID_VOICE_MORE">
        <source>More</source>
        <translation>More</translation>
    </message>
    <!-- source list, browser area, global search and terms window -->
    <message id="PC_APP_MUSIC_SERVICES">
        <source>Music services</source>
        <translation>Music services</translation>
    </message>
    <message id="COM_NEARBY_DEVICES_KR_MULTI">
        <source>Nearby devices</source>
        <translation>Nearby devices</translation>
    </message>
    <message id="HTS_SID_OTHER_MUSIC_SOURCES">
        <source>Other music sources</source>
        <translation>Other music sources</translation>
    </message>
    <message id="COM_SID_CLOSE">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="COM_LFD_TXT_PRIMARY_SOURCE_ALL">
        <source>All sources</source>
        <translation>All sources</translation>
    </message>
    <message id="COM_SID_SEARCHING">
        <source>Searching...</source>
        <translation>Searching...</translation>
    </message>
    <message id="HTS_SID_NO_MATCHE_FOUND">
        <source>No matches found</source>
        <translation>No matches found</translation>
    </message>
    <message id="HTS_SID_STATION">
        <source>Station</source>
        <translation>Station</translation>
    </message>
    <message id="OSD_ASC_RESULT_SPEAKER">
        <source>Speaker</source>
        <translation>Speaker</translation>
    </message>
    <message id="OSD_HELP_SELECT">
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message id="HTS_SID_24_HOUR_TIME">
        <source>24-hour time</source>
        <translation>24-hour time</translation>
    </message>
    <message id="COM_SID_VOLUME">
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message id="COM_LFD_AM_UPPER">
        <source>AM</source>
        <translation>AM</translation>
    </message>
    <message id="COM_LFD_PM_UPPER">
        <source>PM</source>
        <translation>PM</translation>
    </message>
    <message id="PC_APP_AMAZON_SELECT_SPEAKER">
        <source>Select a speaker</source>
        <translation>Select a speaker</translation>
    </message>
    <message id="HTS_SID_NO_SPEAKER_AVAILABLE">
        <source>No speaker is available.</source>
        <translation>No speaker is available.</translation>
    </message>
    <message id="HTS_SID_UNABLE_ADD_ALARM_SPEAKER_SET_UP_THREE_TIMES">
        <source>Unable to add the alarm. A speaker can keep up to three alarms.</source>
        <translation>Unable to add the alarm. A speaker can keep up to three alarms.</translation>
    </message>
    <message id="HTS_SID_NOT_FINISHED_SET_ALARM_PROVIDE_INFORMATION">
        <source>You have not finished setting the alarm. Please choose a speaker.</source>
        <translation>You have not finished setting the alarm. Please choose a speaker.</translation>
    </message>
    <message id="Alarm is not currently available for this speaker. To check this Alarm, you must first remove this speaker from its group.">
        <source>Alarm is not currently available for this speaker. To check this Alarm, you must first remove this speaker from its group.</source>
        <translation>Alarm is not currently available for this speaker. To check this Alarm, you must first remove this speaker from its group.</translation>
    </message>
    <message id="Alarm is not available when the soundbar is turned off.">
        <source>Alarm is not available when the soundbar is turned off.</source>
        <translation>Alarm is not available when the soundbar is turned off.</translation>
    </message>
    <message id="The speaker did not save the alarm.">
        <source>The speaker did not save the alarm.</source>
        <translation>The speaker did not save the alarm.</translation>
    </message>
    <message id="The speaker was disconnected before it saved the alarm.">
        <source>The speaker was disconnected before it saved the alarm.</source>
        <translation>The speaker was disconnected before it saved the alarm.</translation>
    </message>
    <message id="Asking the speaker for this station…">
        <source>Asking the speaker for this station…</source>
        <translation>Asking the speaker for this station…</translation>
    </message>
    <message id="The speaker did not answer. Click the station again, or choose another.">
        <source>The speaker did not answer. Click the station again, or choose another.</source>
        <translation>The speaker did not answer. Click the station again, or choose another.</translation>
    </message>
    <message id="The speaker could not give this station. Choose another.">
        <source>The speaker could not give this station. Choose another.</source>
        <translation>The speaker could not give this station. Choose another.</translation>
    </message>
    <message id="No speaker answered. The list shows what they last reported; Refresh asks again.">
        <source>No speaker answered. The list shows what they last reported; Refresh asks again.</source>
        <translation>No speaker answered. The list shows what they last reported; Refresh asks again.</translation>
    </message>
    <message id="The timer is off. Turn the switch on to set it.">
        <source>The timer is off. Turn the switch on to set it.</source>
        <translation>The timer is off. Turn the switch on to set it.</translation>
    </message>
    <message id="Choose the minutes, then click OK to start the timer.">
        <source>Choose the minutes, then click OK to start the timer.</source>
        <translation>Choose the minutes, then click OK to start the timer.</translation>
    </message>
    <message id="Running: %1 left; the speaker turns off at %2. Cancel pauses the timer.">
        <source>Running: %1 left; the speaker turns off at %2. Cancel pauses the timer.</source>
        <translation>Running: %1 left; the speaker turns off at %2. Cancel pauses the timer.</translation>
    </message>
    <message id="Paused with %1 left. OK starts it again.">
        <source>Paused with %1 left. OK starts it again.</source>
        <translation>Paused with %1 left. OK starts it again.</translation>
    </message>
    <message id="Asking the speaker…">
        <source>Asking the speaker…</source>
        <translation>Asking the speaker…</translation>
    </message>
    <message id="The speaker did not answer. Click OK to try again.">
        <source>The speaker did not answer. Click OK to try again.</source>
        <translation>The speaker did not answer. Click OK to try again.</translation>
    </message>
    <message id="%1 min">
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message id="under a minute">
        <source>under a minute</source>
        <translation>under a minute</translation>
    </message>
    <message id="The speaker did not answer. The alarm was not saved.">
        <source>The speaker did not answer. The alarm was not saved.</source>
        <translation>The speaker did not answer. The alarm was not saved.</translation>
    </message>
    <message id="The speaker answered late: the alarm was saved.">
        <source>The speaker answered late: the alarm was saved.</source>
        <translation>The speaker answered late: the alarm was saved.</translation>
    </message>
    <message id="Play Album">
        <source>Play Album</source>
        <translation>Play Album</translation>
    </message>
    <message id="COM_TERMS_N_CONDITIONS">
        <source>Terms and conditions</source>
        <translation>Terms and conditions</translation>
    </message>
    <message id="COM_MAPP_I_AGREE">
        <source>I agree</source>
        <translation>I agree</translation>
    </message>
    <message id="COM_SID_DISAGREE">
        <source>Disagree</source>
        <translation>Disagree</translation>
    </message>
    <message id="COM_TV_DO_NOT_SHOW_AGAIN">
        <source>Do not show again</source>
        <translation>Do not show again</translation>
    </message>
    <message id="No title">
        <source>No title</source>
        <translation>No title</translation>
    </message>
    <message id="No artist">
        <source>No artist</source>
        <translation>No artist</translation>
    </message>
    <message id="Disconnected speaker">
        <source>Disconnected speaker</source>
        <translation>Disconnected speaker</translation>
    </message>
    <message id="Grouping.&#10;Please wait...">
        <source>Grouping.
Please wait...</source>
        <translation>Grouping.
Please wait...</translation>
    </message>
    <message id="Ungrouping.&#10;Please wait...">
        <source>Ungrouping.
Please wait...</source>
        <translation>Ungrouping.
Please wait...</translation>
    </message>
    <message id="We were not able to&#10;group your speakers.&#10;Tap Ungroup and try&#10;again.">
        <source>We were not able to
group your speakers.
Tap Ungroup and try
again.</source>
        <translation>We were not able to
group your speakers.
Tap Ungroup and try
again.</translation>
    </message>
    <message id="Front Right">
        <source>Front Right</source>
        <translation>Front Right</translation>
    </message>
    <message id="Front Left">
        <source>Front Left</source>
        <translation>Front Left</translation>
    </message>
    <message id="Center">
        <source>Center</source>
        <translation>Center</translation>
    </message>
    <message id="Surround Left">
        <source>Surround Left</source>
        <translation>Surround Left</translation>
    </message>
    <message id="Surround Right">
        <source>Surround Right</source>
        <translation>Surround Right</translation>
    </message>
    <message id="Front">
        <source>Front</source>
        <translation>Front</translation>
    </message>
    <message id="HTS_SID_SOURCE">
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message id="HTS_SID_SURROUND">
        <source>Surround</source>
        <translation>Surround</translation>
    </message>
    <message id="HTS_SID_GROUP">
        <source>Group</source>
        <translation>Group</translation>
    </message>
    <message id="HTS_SID_EDIT">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="HTS_SID_UNGROUP">
        <source>Ungroup</source>
        <translation>Ungroup</translation>
    </message>
    <!-- media-server settings -->
    <message id="HTS_SID_MUSIC_LIBRARY_SETTINGS">
        <source>Music library settings</source>
        <translation>Music library settings</translation>
    </message>
    <message id="HTS_SID_SHARED_FOLDERS">
        <source>Shared folders</source>
        <translation>Shared folders</translation>
    </message>
    <message id="COM_SID_PREVIOUS">
        <source>Previous</source>
        <translation>Previous</translation>
    </message>
    <message id="COM_TV_SID_DONE">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="COM_SID_SKIP">
        <source>Skip</source>
        <translation>Skip</translation>
    </message>
    <message id="COM_VOIP_IDS_STR_REFRESH">
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="COM_DID_MAIN_NOTICE">
        <source>Notice</source>
        <translation>Notice</translation>
    </message>
    <message id="HTS_MY_PC_ALLOWED_SHARE_WITH_UP_TO_10_DEVICES">
        <source>Your computer can share its music with up to 10 devices.</source>
        <translation>Your computer can share its music with up to 10 devices.</translation>
    </message>
    <message id="HTS_SID_MIX_DEVIES_CONNECTED_SHARED">
        <source>Devices connected: %1, allowed: %2</source>
        <translation>Devices connected: %1, allowed: %2</translation>
    </message>
    <message id="COM_SID_BLOCK_ALL">
        <source>Block all</source>
        <translation>Block all</translation>
    </message>
    <message id="COM_SID_DELETE_ALL">
        <source>Delete all</source>
        <translation>Delete all</translation>
    </message>
    <message id="COM_IDWS_MOIP_SKYPE_BLOCK">
        <source>Block</source>
        <translation>Block</translation>
    </message>
    <message id="COM_SID_ALLOW">
        <source>Allow</source>
        <translation>Allow</translation>
    </message>
    <message id="COM_SID_CANCEL">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="HTS_SID_MAX_NUM_ALLOWED_CONNECTIONS_EXCCEDED_BLOCK">
        <source>10 devices are allowed already. Block another device first.</source>
        <translation>10 devices are allowed already. Block another device first.</translation>
    </message>
    <message id="HTS_SID_DELETE_DEVICE">
        <source>Delete the device from the list?</source>
        <translation>Delete the device from the list?</translation>
    </message>
    <message id="COM_SID_DEVICE_NAME">
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message id="COM_SID_IP_ADDRESS">
        <source>IP address</source>
        <translation>IP address</translation>
    </message>
    <message id="HTS_SID_CHOOSE_CONTENT_TYPE">
        <source>Choose the content to share</source>
        <translation>Choose the content to share</translation>
    </message>
    <message id="HTS_SID_CAN_ADD_UP_TO_TEN_FOLDERS">
        <source>up to 10 folders</source>
        <translation>up to 10 folders</translation>
    </message>
    <message id="COM_STR_SELECT_FOLDER">
        <source>Select folder</source>
        <translation>Select folder</translation>
    </message>
    <message id="COM_EBD_MOBILE_FOLDERS">
        <source>Folders</source>
        <translation>Folders</translation>
    </message>
    <message id="HTS_SID_ITUNES">
        <source>iTunes</source>
        <translation>iTunes</translation>
    </message>
    <message id="HTS_SID_FLODERS_ITUNES">
        <source>Folders and iTunes</source>
        <translation>Folders and iTunes</translation>
    </message>
    <message id="HTS_SID_DELETE_SHARED_FOLDER">
        <source>Stop sharing this folder?</source>
        <translation>Stop sharing this folder?</translation>
    </message>
    <message id="HTS_SID_FOLDER_PATH">
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message id="HTS_SID_DMS_FILES_NOT_ADDED">
        <source>%1 audio files were not added: %2</source>
        <translation>%1 audio files were not added: %2</translation>
    </message>
    <message id="COM_SID_NEW_FOLDER">
        <source>New folder</source>
        <translation>New folder</translation>
    </message>
    <message id="HTS_SID_OPEN_SOURCE_LICENSES">
        <source>Open source licences</source>
        <translation>Open source licences</translation>
    </message>
    <message id="COM_SID_EDIT_NAME_KR_EDIT_NAME">
        <source>Edit Name</source>
        <translation>Edit Name</translation>
    </message>
    <message id="HTS_FRONT_LED">
        <source>Front LED</source>
        <translation>Front LED</translation>
    </message>
    <message id="TV_SID_SOUND_FEEDBACK_KR_FEEDBACK">
        <source>Sound Feedback</source>
        <translation>Sound Feedback</translation>
    </message>
    <message id="COM_SOFTWARE_UPDATE">
        <source>Software Update</source>
        <translation>Software Update</translation>
    </message>
    <message id="HTS_SID_TETHRA_OUTPUT">
        <source>Tethra Output</source>
        <translation>Tethra Output</translation>
    </message>
    <message id="HTS_SID_SOUNDBAR_NEWTROK_STANDBY">
        <source>Soundbar Network Standby</source>
        <translation>Soundbar Network Standby</translation>
    </message>
    <message id="HTS_SID_HUB_WIRELESS_BAND">
        <source>Hub: Wireless Band</source>
        <translation>Hub: Wireless Band</translation>
    </message>
    <message id="COM_TV_SID_NETWORK_STATUS">
        <source>Network Status</source>
        <translation>Network Status</translation>
    </message>
    <message id="COM_TV_SID_ALARM">
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message id="HTS_ADD_ALARM">
        <source>Add Alarm</source>
        <translation>Add Alarm</translation>
    </message>
    <message id="HTS_EDIT_ALRAM">
        <source>Edit Alarm</source>
        <translation>Edit Alarm</translation>
    </message>
    <message id="PC_APP_MENU_SETTINGS_CLOCK_DELETEALARM">
        <source>Delete Alarm</source>
        <translation>Delete Alarm</translation>
    </message>
    <message id="HTS_SID_NO_ALAMS_SET">
        <source>No alarms are set.</source>
        <translation>No alarms are set.</translation>
    </message>
    <message id="HTS_SID_DELETE_SELECTED_ALARM">
        <source>Delete the selected alarms?</source>
        <translation>Delete the selected alarms?</translation>
    </message>
    <message id="Sat">
        <source>Sat</source>
        <translation>Sat</translation>
    </message>
    <message id="Sun">
        <source>Sun</source>
        <translation>Sun</translation>
    </message>
    <message id="Mon">
        <source>Mon</source>
        <translation>Mon</translation>
    </message>
    <message id="Tue">
        <source>Tue</source>
        <translation>Tue</translation>
    </message>
    <message id="Wed">
        <source>Wed</source>
        <translation>Wed</translation>
    </message>
    <message id="Thu">
        <source>Thu</source>
        <translation>Thu</translation>
    </message>
    <message id="Fri">
        <source>Fri</source>
        <translation>Fri</translation>
    </message>
    <message id="COM_SID_SLEEP_TIMER">
        <source>Sleep Timer</source>
        <translation>Sleep Timer</translation>
    </message>
    <message id="COM_TABLE_DEVICE_ID_P">
        <source>Device ID</source>
        <translation>Device ID</translation>
    </message>
    <message id="COM_SID_WPRO_DEPTH2_CONTACT_VELMORA_TEXT_KR_SERVICE">
        <source>Contact Velmora</source>
        <translation>Contact Velmora</translation>
    </message>
    <message id="COM_TV_SID_TUTORIAL_KR_BLANK">
        <source>Tutorial</source>
        <translation>Tutorial</translation>
    </message>
    <message id="HTS_SID_FAQ">
        <source>FAQ</source>
        <translation>FAQ</translation>
    </message>
    <message id="HTS_SID_EXIT_PROGRAM">
        <source>Quit Quillmesh</source>
        <translation>Quit Quillmesh</translation>
    </message>
    <message id="COM_TV_SID_SW_VERSION_KR_QUILLMESH">
        <source>Software Version</source>
        <translation>Software Version</translation>
    </message>
    <message id="COM_SID_SERVICES_KR_MUSIC">
        <source>Services</source>
        <translation>Services</translation>
    </message>
    <message id="COM_TV_SID_DEVICE_SETTINGS">
        <source>Device Settings</source>
        <translation>Device Settings</translation>
    </message>
    <message id="COM_SID_SUPPORT">
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message id="Velmora Quillmesh">
        <source>Velmora Quillmesh</source>
        <translation>Velmora Quillmesh</translation>
    </message>
    <message id="Continuous Playback">
        <source>Continuous Playback</source>
        <translation>Continuous Playback</translation>
    </message>
    <message id="Software Auto Update">
        <source>Software Auto Update</source>
        <translation>Software Auto Update</translation>
    </message>
    <message id="All Speakers Sleep Timer">
        <source>All Speakers Sleep Timer</source>
        <translation>All Speakers Sleep Timer</translation>
    </message>
    <message id="COM_SID_YES">
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message id="COM_SID_NO">
        <source>No</source>
        <translation>No</translation>
    </message>
    <message id="HTS_SID_TURN_OFF_STEREO_SURROUND_SPEAKER_PLAYBACK">
        <source>Ungrouping stops the stereo or surround playback of these speakers. Do you want to go on?</source>
        <translation>Ungrouping stops the stereo or surround playback of these speakers. Do you want to go on?</translation>
    </message>
    <message id="HTS_SID_CHOOSE_A_PLAYLIST">
        <source>Choose a playlist</source>
        <translation>Choose a playlist</translation>
    </message>
    <message id="HTS_SID_CREATE_PALYLIST_LISTEN_ANYWHERE">
        <source>Create a playlist and listen to your songs on any speaker.</source>
        <translation>Create a playlist and listen to your songs on any speaker.</translation>
    </message>
    <message id="HTS_ENTER_TITLE">
        <source>Enter a name for the playlist</source>
        <translation>Enter a name for the playlist</translation>
    </message>
    <message id="PC_APP_PENDING_STRING57">
        <source>Enter a playlist name.</source>
        <translation>Enter a playlist name.</translation>
    </message>
    <message id="HTS_SID_PLAYLIST_NAMES_NOT_CONTAIN_SPECIAL">
        <source>Playlist names cannot contain these characters: . \ / : * &quot; &lt; &gt; | ?</source>
        <translation>Playlist names cannot contain these characters: . \ / : * &quot; &lt; &gt; | ?</translation>
    </message>
    <message id="HTS_SID_FOLDER_ALREADY_SELECTED">
        <source>This folder is already shared.</source>
        <translation>This folder is already shared.</translation>
    </message>
    <message id="App Update">
        <source>App Update</source>
        <translation>App Update</translation>
    </message>
    <message id="DMS Error heppened!">
        <source>DMS Error heppened!</source>
        <translation>DMS Error heppened!</translation>
    </message>
    <message id="Notification!">
        <source>Notification!</source>
        <translation>Notification!</translation>
    </message>
    <message id="Can't create folder: %1&#10;&#10;Reason: %2">
        <source>Can't create folder: %1&#10;&#10;Reason: %2</source>
        <translation>Can't create folder: %1&#10;&#10;Reason: %2</translation>
    </message>
    <message id="Wi-Fi">
        <source>Wi-Fi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message id="Listen to stored music from other devices and online streams.">
        <source>Listen to stored music from other devices and online streams.</source>
        <translation>Listen to stored music from other devices and online streams.</translation>
    </message>
    <message id="Connected">
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message id="Play audio from a USB storage device by connecting it directly to a speaker.">
        <source>Play audio from a USB storage device by connecting it directly to a speaker.</source>
        <translation>Play audio from a USB storage device by connecting it directly to a speaker.</translation>
    </message>
    <message id="TV">
        <source>TV</source>
        <translation>TV</translation>
    </message>
    <message id="BD Player">
        <source>BD Player</source>
        <translation>BD Player</translation>
    </message>
    <message id="PVR">
        <source>Video Recorder</source>
        <translation>Video Recorder</translation>
    </message>
    <message id="HTS">
        <source>Home Theater</source>
        <translation>Home Theater</translation>
    </message>
    <message id="Connect your speakers and your %@ via Wi-Fi to enjoy surround sound.">
        <source>Connect your speakers and your %@ via Wi-Fi to enjoy surround sound.</source>
        <translation>Connect your speakers and your %@ via Wi-Fi to enjoy surround sound.</translation>
    </message>
    <message id="Browse">
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message id="Following">
        <source>Following</source>
        <translation>Following</translation>
    </message>
    <message id="Search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="Search stations, shows, songs, artists">
        <source>Search stations, shows, songs, artists</source>
        <translation>Search stations, shows, songs, artists</translation>
    </message>
    <message id="Play Station">
        <source>Play Station</source>
        <translation>Play Station</translation>
    </message>
    <message id="Song">
        <source>Song</source>
        <translation>Song</translation>
    </message>
    <message id="COM_IDWS_MOIP_SKYPE_SIGNIN_KR_DO">
        <source>Sign in</source>
        <translation>Sign in</translation>
    </message>
    <message id="New">
        <source>New</source>
        <translation>New</translation>
    </message>
    <message id="TIDAL Rising">
        <source>TIDAL Rising</source>
        <translation>TIDAL Rising</translation>
    </message>
    <message id="TIDAL Discovery">
        <source>TIDAL Discovery</source>
        <translation>TIDAL Discovery</translation>
    </message>
    <message id="Playlists">
        <source>Playlists</source>
        <translation>Playlists</translation>
    </message>
    <message id="Genres">
        <source>Genres</source>
        <translation>Genres</translation>
    </message>
    <message id="My Music">
        <source>My Music</source>
        <translation>My Music</translation>
    </message>
    <message id="Channel">
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message id="Recent">
        <source>Recent</source>
        <translation>Recent</translation>
    </message>
    <message id="Favorites">
        <source>Favorites</source>
        <translation>Favorites</translation>
    </message>
    <message id="COM_SID_SELECT_ALL">
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message id="COM_SID_CHANGE">
        <source>Change</source>
        <translation>Change</translation>
    </message>
    <message id="COM_SID_BASS">
        <source>Bass</source>
        <translation>Bass</translation>
    </message>
    <message id="COM_SID_TREBLE">
        <source>Treble</source>
        <translation>Treble</translation>
    </message>
    <message id="COM_SID_BALANCE">
        <source>Balance</source>
        <translation>Balance</translation>
    </message>
    <message id="COM_SID_RESET">
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message id="COM_SID_SAVE">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="COM_SID_WIRED">
        <source>Wired</source>
        <translation>Wired</translation>
    </message>
    <message id="HTS_SID_CURRENT_NETWORK_SIGNAL_WEEK">
        <source>The current network signal is weak. Move the speaker closer to the access point.</source>
        <translation>The current network signal is weak. Move the speaker closer to the access point.</translation>
    </message>
    <message id="COM_SID_CURRENT_LASTEST_VERSION">
        <source>The current version is the latest version.</source>
        <translation>The current version is the latest version.</translation>
    </message>
    <message id="HTS_SID_INITIALIZING_DOT">
        <source>Initializing...</source>
        <translation>Initializing...</translation>
    </message>
    <message id="COM_SID_UPDATE_COMPLETE">
        <source>Update complete.</source>
        <translation>Update complete.</translation>
    </message>
    <message id="COM_UPDATE_FAILED">
        <source>Update failed.</source>
        <translation>Update failed.</translation>
    </message>
    <message id="COM_AUTO_UPDATE">
        <source>Auto Update</source>
        <translation>Auto Update</translation>
    </message>
    <message id="COM_UPDATE_NOW">
        <source>Update Now</source>
        <translation>Update Now</translation>
    </message>
    <message id="COM_TV_CHECKING_FOR_UPDATES">
        <source>Checking for updates...</source>
        <translation>Checking for updates...</translation>
    </message>
    <message id="COM_SID_UPDATING_MSG">
        <source>Updating. Keep the speakers switched on until the update is complete.</source>
        <translation>Updating. Keep the speakers switched on until the update is complete.</translation>
    </message>
    <message id="COM_THERE_ARE_NO_NEW_UPDATES_FOR_YOU_AT_THE_MOMENT">
        <source>There are no new updates for you at the moment.</source>
        <translation>There are no new updates for you at the moment.</translation>
    </message>
    <message id="COM_UPDATE_STOPPED">
        <source>The update has been stopped.</source>
        <translation>The update has been stopped.</translation>
    </message>
    <message id="The address could not be opened: %1">
        <source>The address could not be opened: %1</source>
        <translation>The address could not be opened: %1</translation>
    </message>
    <message id="HTS_SID_WEBSITE_VISIT_URL_COUNTRY">
        <source>For help with your speakers, visit www.example.com/support.</source>
        <translation>For help with your speakers, visit www.example.com/support.</translation>
    </message>
    <message id="HTS_SID_FIND_PHONE_SUPPORT_TEAM_WEBSITE">
        <source>The telephone numbers of our support team are listed on the web site.</source>
        <translation>The telephone numbers of our support team are listed on the web site.</translation>
    </message>
    <message id="PC_APP_REMOVE_FAVOURITE">
        <source>Remove from favourites</source>
        <translation>Remove from favourites</translation>
    </message>
    <message id="Add to My Music">
        <source>Add to My Music</source>
        <translation>Add to My Music</translation>
    </message>
    <message id="Remove from My Music">
        <source>Remove from My Music</source>
        <translation>Remove from My Music</translation>
    </message>
    <message id="Added to My Music">
        <source>Added to My Music</source>
        <translation>Added to My Music</translation>
    </message>
    <message id="Removed from MY Music">
        <source>Removed from My Music</source>
        <translation>Removed from My Music</translation>
    </message>
    <message id="Add to My Playlists">
        <source>Add to My Playlists</source>
        <translation>Add to My Playlists</translation>
    </message>
    <message id="Track Radio">
        <source>Track Radio</source>
        <translation>Track Radio</translation>
    </message>
    <message id="Add track to favourties">
        <source>Add track to favourites</source>
        <translation>Add track to favourites</translation>
    </message>
    <message id="Remove track from favourites">
        <source>Remove track from favourites</source>
        <translation>Remove track from favourites</translation>
    </message>
    <message id="Add artist to favourites">
        <source>Add artist to favourites</source>
        <translation>Add artist to favourites</translation>
    </message>
    <message id="Remove artist from favourites">
        <source>Remove artist from favourites</source>
        <translation>Remove artist from favourites</translation>
    </message>
    <message id="Add album to favourites">
        <source>Add album to favourites</source>
        <translation>Add album to favourites</translation>
    </message>
    <message id="Remove album from favourites">
        <source>Remove album from favourites</source>
        <translation>Remove album from favourites</translation>
    </message>
    <message id="Waiting response...">
        <source>Waiting response...</source>
        <translation>Waiting response...</translation>
    </message>
    <message id="You like the song">
        <source>You like the song</source>
        <translation>You like the song</translation>
    </message>
    <message id="by">
        <source>by</source>
        <translation>by</translation>
    </message>
    <message id="Thanks for the feedback.We'll let our DJ's know that you've heard enough of this song.">
        <source>Thanks for the feedback. We'll let our DJs know that you've heard enough of this song.</source>
        <translation>Thanks for the feedback. We'll let our DJs know that you've heard enough of this song.</translation>
    </message>
    <message id="Added to Liked">
        <source>Added to Liked</source>
        <translation>Added to Liked</translation>
    </message>
    <message id="Removed from Liked">
        <source>Removed from Liked</source>
        <translation>Removed from Liked</translation>
    </message>
    <message id="Add to Favorite Tracks">
        <source>Add to Favorite Tracks</source>
        <translation>Add to Favorite Tracks</translation>
    </message>
    <message id="Remove from Favorite Tracks">
        <source>Remove from Favorite Tracks</source>
        <translation>Remove from Favorite Tracks</translation>
    </message>
    <message id="Removed from Favorite Tracks">
        <source>Removed from Favorite Tracks</source>
        <translation>Removed from Favorite Tracks</translation>
    </message>
    <message id="Add to Liked">
        <source>Add to Liked</source>
        <translation>Add to Liked</translation>
    </message>
    <message id="Remove from Liked">
        <source>Remove from Liked</source>
        <translation>Remove from Liked</translation>
    </message>
    <message id="좋아요 반영 되었습니다.">
        <source>좋아요 반영 되었습니다.</source>
        <translation>좋아요 반영 되었습니다.</translation>
    </message>
    <message id="좋아요 취소 되었습니다.">
        <source>좋아요 취소 되었습니다.</source>
        <translation>좋아요 취소 되었습니다.</translation>
    </message>
    <message id="Save station to favorites?">
        <source>Save station to favorites?</source>
        <translation>Save station to favorites?</translation>
    </message>
    <message id="Remove station from favorites?">
        <source>Remove station from favorites?</source>
        <translation>Remove station from favorites?</translation>
    </message>
    <message id="PC_APP_PANDORA_BOOKMARK">
        <source>Bookmark this song</source>
        <translation>Bookmark this song</translation>
    </message>
    <message id="PC_APP_PANDORA_WHYTHISTRACK">
        <source>Why this track?</source>
        <translation>Why this track?</translation>
    </message>
    <message id="PC_APP_TRACKS8_REMOVE_LIKED">
        <source>Remove from Liked</source>
        <translation>Remove from Liked</translation>
    </message>
    <message id="PC_APP_TRACKS8_ADD_LIKED">
        <source>Add to Liked</source>
        <translation>Add to Liked</translation>
    </message>
    <message id="PC_APP_PENDING_STRING21">
        <source>Unfavourite song</source>
        <translation>Unfavourite song</translation>
    </message>
    <message id="PC_APP_PENDING_STRING22">
        <source>Favourite song</source>
        <translation>Favourite song</translation>
    </message>
    <message id="PC_APP_PENDING_STRING23">
        <source>Remove from My Stations</source>
        <translation>Remove from My Stations</translation>
    </message>
    <message id="PC_APP_PENDING_STRING24">
        <source>Add to My Stations</source>
        <translation>Add to My Stations</translation>
    </message>
    <message id="Add to following">
        <source>Add to following</source>
        <translation>Add to following</translation>
    </message>
    <message id="Remove from following">
        <source>Remove from following</source>
        <translation>Remove from following</translation>
    </message>
    <message id="Dislike Song">
        <source>Dislike Song</source>
        <translation>Dislike Song</translation>
    </message>
    <message id="like Song">
        <source>Like Song</source>
        <translation>Like Song</translation>
    </message>
    <message id="Unfavourite Song">
        <source>Unfavourite song</source>
        <translation>Unfavourite song</translation>
    </message>
    <message id="Favourite song">
        <source>Favourite song</source>
        <translation>Favourite song</translation>
    </message>
    <message id="Add to My Stations">
        <source>Add to My Stations</source>
        <translation>Add to My Stations</translation>
    </message>
    <message id="Remove from My Stations">
        <source>Remove from My Stations</source>
        <translation>Remove from My Stations</translation>
    </message>
    <message id="Never play this song">
        <source>Never play this song</source>
        <translation>Never play this song</translation>
    </message>
    <message id="%lu song added">
        <source>%lu song added</source>
        <translation>%lu song added</translation>
    </message>
    <message id="%lu songs added">
        <source>%lu songs added</source>
        <translation>%lu songs added</translation>
    </message>
    <message id="A playlist with the selected name already exists. Please choose a different name.">
        <source>A playlist with the selected name already exists. Please choose a different name.</source>
        <translation>A playlist with the selected name already exists. Please choose a different name.</translation>
    </message>
    <message id="Are you sure you want to delete all playlists?">
        <source>Are you sure you want to delete all playlists?</source>
        <translation>Are you sure you want to delete all playlists?</translation>
    </message>
    <message id="Are you sure you want to delete these playlists?">
        <source>Are you sure you want to delete these playlists?</source>
        <translation>Are you sure you want to delete these playlists?</translation>
    </message>
    <message id="Are you sure you want to delete this playlist?">
        <source>Are you sure you want to delete this playlist?</source>
        <translation>Are you sure you want to delete this playlist?</translation>
    </message>
    <message id="COM_BDP_SID_NEXT_SONG">
        <source>Play next</source>
        <translation>Play next</translation>
    </message>
    <message id="COM_FAVORITE_KR_BOOKMARK">
        <source>Add to favourites</source>
        <translation>Add to favourites</translation>
    </message>
    <message id="COM_SID_FAVORITES">
        <source>Favourites</source>
        <translation>Favourites</translation>
    </message>
    <message id="COM_TV_SID_GENRES">
        <source>Genres</source>
        <translation>Genres</translation>
    </message>
    <message id="COM_TV_SID_PLAYLIST_KR_BLANK">
        <source>Playlists</source>
        <translation>Playlists</translation>
    </message>
    <message id="HTS_ARTISTS">
        <source>Artists</source>
        <translation>Artists</translation>
    </message>
    <message id="HTS_SID_ADD_SONGS">
        <source>Add songs</source>
        <translation>Add songs</translation>
    </message>
    <message id="HTS_SID_CREATE_PLAYLIST_STORED">
        <source>Playlists you create are stored on this computer.</source>
        <translation>Playlists you create are stored on this computer.</translation>
    </message>
    <message id="HTS_SID_MUSIC_ALBUMS">
        <source>Albums</source>
        <translation>Albums</translation>
    </message>
    <message id="HTS_SID_MY_PLAYLISTS">
        <source>My playlists</source>
        <translation>My playlists</translation>
    </message>
    <message id="HTS_SID_PLAYLISTS_GOOD_LISTEN_SONG_ANYTIME">
        <source>Listen to your favourite songs at any time.</source>
        <translation>Listen to your favourite songs at any time.</translation>
    </message>
    <message id="PC_APP_PENDING_STRING26">
        <source>Do you want to delete the selected playlists?</source>
        <translation>Do you want to delete the selected playlists?</translation>
    </message>
    <message id="Play Playlist">
        <source>Play playlist</source>
        <translation>Play playlist</translation>
    </message>
    <message id="HTS_SID_PLAY_THIS_ALBUM">
        <source>Play Album</source>
        <translation>Play Album</translation>
    </message>
    <message id="Play Artist">
        <source>Play Artist</source>
        <translation>Play Artist</translation>
    </message>
    <message id="Play Genre">
        <source>Play Genre</source>
        <translation>Play Genre</translation>
    </message>
    <message id="Play Folder">
        <source>Play Folder</source>
        <translation>Play Folder</translation>
    </message>
    <message id="Artist+Y">
        <source>Artist + Year</source>
        <translation>Artist + Year</translation>
    </message>
    <message id="Genre+Y">
        <source>Genre + Year</source>
        <translation>Genre + Year</translation>
    </message>
    <message id="OSD_PASSWORD">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="HTS_SID_DON_T_ACCOUNT">
        <source>Don't have an account?</source>
        <translation>Don't have an account?</translation>
    </message>
    <message id="COM_BUTTON_SIGN_UP">
        <source>Sign up</source>
        <translation>Sign up</translation>
    </message>
    <message id="COM_SID_USERNAME">
        <source>User name</source>
        <translation>User name</translation>
    </message>
    <message id="HTS_SID_TUNEIN_ACCOUNT_SIGNIN_SAVE_ACESS">
        <source>Sign in with your TuneIn account to save and reach your favourites.</source>
        <translation>Sign in with your TuneIn account to save and reach your favourites.</translation>
    </message>
    <message id="HTS_JOIN_TUNEIN">
        <source>Join TuneIn</source>
        <translation>Join TuneIn</translation>
    </message>
    <message id="HTS_SID_USERNAME_OR_EMAIL">
        <source>User name or e-mail</source>
        <translation>User name or e-mail</translation>
    </message>
    <message id="Ok">
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message id="COM_EMAIL_ADDRESS">
        <source>E-mail address</source>
        <translation>E-mail address</translation>
    </message>
    <message id="COM_TV_SID_RESET_PASSWORD">
        <source>Reset password</source>
        <translation>Reset password</translation>
    </message>
    <message id="Email / ID">
        <source>Email / ID</source>
        <translation>Email / ID</translation>
    </message>
    <message id="COM_TV_SID_EMAIL_KR_E">
        <source>E-mail</source>
        <translation>E-mail</translation>
    </message>
    <message id="COM_SID_EMAIL_PASSWORD_INCORRECT_PLZ_CHECK_TRY_AGAIN_KR_OR">
        <source>The e-mail address or password is incorrect. Please check them and try again.</source>
        <translation>The e-mail address or password is incorrect. Please check them and try again.</translation>
    </message>
    <message id="HTS_SID_A_VAILD_RHAPSODY_ACCOUNT_IS_REQUIRED_FOR_ACCESS">
        <source>A valid Rhapsody account is required for access.</source>
        <translation>A valid Rhapsody account is required for access.</translation>
    </message>
    <message id="A valid Napster account is required for access.">
        <source>A valid Napster account is required for access.</source>
        <translation>A valid Napster account is required for access.</translation>
    </message>
    <message id="HTS_SID_MUSIC_IS_BACK">
        <source>Music is back</source>
        <translation>Music is back</translation>
    </message>
    <message id="HTS_SID_QOBUZ_LEADING_HIGH_FIDELITY_MUSIC_SERVICE">
        <source>Qobuz, the leading high-fidelity music service</source>
        <translation>Qobuz, the leading high-fidelity music service</translation>
    </message>
    <message id="HTS_SID_WELCOME_TO_DEEZER">
        <source>Welcome to Deezer</source>
        <translation>Welcome to Deezer</translation>
    </message>
    <message id="HTS_SID_UNLIMITED_MUSIC_MOBILE_TABLET_COMPUTER">
        <source>Unlimited music on your mobile, tablet and computer</source>
        <translation>Unlimited music on your mobile, tablet and computer</translation>
    </message>
    <message id="COM_SID_REGISTER">
        <source>Register</source>
        <translation>Register</translation>
    </message>
    <message id="HTS_SID_KICK_CD_MURFIE_YOU_WANT">
        <source>Kick the CDs: Murfie keeps your music wherever you want it.</source>
        <translation>Kick the CDs: Murfie keeps your music wherever you want it.</translation>
    </message>
    <message id="COM_IDWS_MOIP_POPUP_EXIT_SIGN_OUT">
        <source>Sign out</source>
        <translation>Sign out</translation>
    </message>
    <message id="HTS_SID_SIGN_IN_VELMORA_ACCOUNT">
        <source>Sign in with your Velmora account.</source>
        <translation>Sign in with your Velmora account.</translation>
    </message>
    <message id="HTS_SID_MUSIC_EXTENSION_OF_YOU">
        <source>Music as an extension of you.</source>
        <translation>Music as an extension of you.</translation>
    </message>
    <message id="HTS_SID_WISP_MUSIC_SYNC_VELMORA_ACCOUNT">
        <source>Wisp Music stays in step with your Velmora account.</source>
        <translation>Wisp Music stays in step with your Velmora account.</translation>
    </message>
    <message id="HTS_REGISTER_FOR_FREE">
        <source>Register for free</source>
        <translation>Register for free</translation>
    </message>
    <message id="HTS_SID_MIX_ACCOUNT">
        <source>Account: %@</source>
        <translation>Account: %@</translation>
    </message>
    <message id="COM_SID_ARE_U_WANT_SIGN_OUT">
        <source>Do you want to sign out of %@?</source>
        <translation>Do you want to sign out of %@?</translation>
    </message>
    <message id="HTS_LOG_IN_PANDORA_MUSIC_JOIN">
        <source>Sign in to Pandora, or join for free.</source>
        <translation>Sign in to Pandora, or join for free.</translation>
    </message>
    <message id="Sign in with your Velmora account on the page that opened in your web browser. This window follows as soon as the speaker reports the sign-in.">
        <source>Sign in with your Velmora account on the page that opened in your web browser. This window follows as soon as the speaker reports the sign-in.</source>
        <translation>Sign in with your Velmora account on the page that opened in your web browser. This window follows as soon as the speaker reports the sign-in.</translation>
    </message>
    <message id="What's Hot">
        <source>What's Hot</source>
        <translation>What's Hot</translation>
    </message>
    <message id="My library">
        <source>My library</source>
        <translation>My library</translation>
    </message>
    <message id="Radio">
        <source>Radio</source>
        <translation>Radio</translation>
    </message>
    <message id="Your Music">
        <source>Your Music</source>
        <translation>Your Music</translation>
    </message>
    <message id="Store">
        <source>Store</source>
        <translation>Store</translation>
    </message>
    <message id="Visit the 7digital web store to buy music.">
        <source>Visit the 7digital web store to buy music.</source>
        <translation>Visit the 7digital web store to buy music.</translation>
    </message>
    <message id="Visit Store">
        <source>Visit Store</source>
        <translation>Visit Store</translation>
    </message>
    <message id="Spotify">
        <source>Spotify</source>
        <translation>Spotify</translation>
    </message>
    <message id="HTS_SID_SPORTY_ACCENT_SONGS_OLD_LATER_AMENDED">
        <source>Millions of songs, old and new: play Spotify on your speakers from the Spotify application.</source>
        <translation>Millions of songs, old and new: play Spotify on your speakers from the Spotify application.</translation>
    </message>
    <message id="HTS_SID_GO_TO_SPOTIFY">
        <source>Go to Spotify</source>
        <translation>Go to Spotify</translation>
    </message>
    <message id="COM_SID_LEARN_MORE">
        <source>Learn more</source>
        <translation>Learn more</translation>
    </message>
    <message id="You have Spotify app in your Mac,Please click to open Application.">
        <source>Spotify is installed on this computer. Please click to open the application.</source>
        <translation>Spotify is installed on this computer. Please click to open the application.</translation>
    </message>
    <message id="Download Spotify,Please click to download Application.">
        <source>Download Spotify. Please click to download the application.</source>
        <translation>Download Spotify. Please click to download the application.</translation>
    </message>
    <message id="Download Spotify">
        <source>Download Spotify</source>
        <translation>Download Spotify</translation>
    </message>
    <message id="Discover">
        <source>Discover</source>
        <translation>Discover</translation>
    </message>
    <message id="Purchases">
        <source>Purchases</source>
        <translation>Purchases</translation>
    </message>
    <message id="Stations">
        <source>Stations</source>
        <translation>Stations</translation>
    </message>
    <message id="My Stations">
        <source>My Stations</source>
        <translation>My Stations</translation>
    </message>
    <message id="History">
        <source>History</source>
        <translation>History</translation>
    </message>
    <message id="Customize Dial">
        <source>Customize Dial</source>
        <translation>Customize Dial</translation>
    </message>
    <message id="Create Station">
        <source>Create Station</source>
        <translation>Create Station</translation>
    </message>
    <message id="Added to My Stations.">
        <source>Added to My Stations.</source>
        <translation>Added to My Stations.</translation>
    </message>
    <message id="Removed from My Stations.">
        <source>Removed from My Stations.</source>
        <translation>Removed from My Stations.</translation>
    </message>
    <message id="Continue">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="PC_APP_PANDORA_REGISTER_ACTIVATIONCODE">
        <source>Activation code:</source>
        <translation>Activation code:</translation>
    </message>
    <message id="PC_APP_PANDORA_REGISTERMESSAGE_1">
        <source>To activate Pandora on this speaker, keep the activation code below at hand</source>
        <translation>To activate Pandora on this speaker, keep the activation code below at hand</translation>
    </message>
    <message id="PC_APP_PANDORA_REGISTERMESSAGE_2">
        <source>and enter it at www.example.com/services/PandoraPartnerRegistration</source>
        <translation>and enter it at www.example.com/services/PandoraPartnerRegistration</translation>
    </message>
    <message id="PC_APP_PANDORA_REGISTERMESSAGE_3">
        <source>Then come back here and click Continue.</source>
        <translation>Then come back here and click Continue.</translation>
    </message>
    <message id="To activate iHeart on this device, go to www.example.com/services/iHeartRadioActivation and enter the code below.">
        <source>To activate iHeart on this device, go to
www.example.com/services/iHeartRadioActivation and enter the code below.</source>
        <translation>To activate iHeart on this device, go to
www.example.com/services/iHeartRadioActivation and enter the code below.</translation>
    </message>
    <message id="HTS_SID_YOUR_MUSIC_EVERYWHERE">
        <source>Your music, everywhere</source>
        <translation>Your music, everywhere</translation>
    </message>
    <message id="HTS_SID_PLAY_ALL_MUSIC_AMAZON_IMPORTED">
        <source>Play all the music you bought from Amazon or imported into your Amazon Music library.</source>
        <translation>Play all the music you bought from Amazon or imported into your Amazon Music library.</translation>
    </message>
    <message id="HTS_SID_BEGIN_AMAZON_MUSIC_URL_CODE_BELOW">
        <source>To begin, get a code for this speaker and enter it on the Amazon Music page.</source>
        <translation>To begin, get a code for this speaker and enter it on the Amazon Music page.</translation>
    </message>
    <message id="HTS_ONCE_REGISTERED_SCREEN_AUTOMATICALLY_UPDATE">
        <source>Once the speaker is registered, this screen updates automatically.</source>
        <translation>Once the speaker is registered, this screen updates automatically.</translation>
    </message>
    <message id="HTS_SID_GETSTARTED">
        <source>Get Started</source>
        <translation>Get Started</translation>
    </message>
    <message id="HTS_SID_GET_NEW_CODE">
        <source>Get New Code</source>
        <translation>Get New Code</translation>
    </message>
    <message id="To link this speaker, go to www.example.com/services/AmazonDeviceLink and enter the code below.">
        <source>To link this speaker, go to www.example.com/services/AmazonDeviceLink and enter the code below.</source>
        <translation>To link this speaker, go to www.example.com/services/AmazonDeviceLink and enter the code below.</translation>
    </message>
    <message id="Tap below to de-authorize your Velmora speaker from Amazon Music.">
        <source>Tap below to de-authorize your Velmora speaker from Amazon Music.</source>
        <translation>Tap below to de-authorize your Velmora speaker from Amazon Music.</translation>
    </message>
    <message id="Are you sure you want to unlink this device from your Amazon account?">
        <source>Are you sure you want to unlink this device from your Amazon account?</source>
        <translation>Are you sure you want to unlink this device from your Amazon account?</translation>
    </message>
    <message id="De-authorize">
        <source>De-authorize</source>
        <translation>De-authorize</translation>
    </message>
    <message id="No Speaker Found">
        <source>No speaker found.</source>
        <translation>No speaker found.</translation>
    </message>
    <message id="Countinuos Play Status">
        <source>Continuous Play Status</source>
        <translation>Continuous Play Status</translation>
    </message>
    <message id="Speaker name can&apos;t be empty.">
        <source>Speaker name can&apos;t be empty.</source>
        <translation>Speaker name can&apos;t be empty.</translation>
    </message>
    <message id="Problem in changing speaker name">
        <source>Problem in changing speaker name</source>
        <translation>Problem in changing speaker name</translation>
    </message>
    <message id="Edit speaker name successful.">
        <source>Edit speaker name successful.</source>
        <translation>Edit speaker name successful.</translation>
    </message>
    <message id="OSD_HP_MODE_OFF">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="OSD_ON">
        <source>On</source>
        <translation>On</translation>
    </message>
    <message id="HTS_SID_NETWROK-STANDBY_ALLOWS_APP_WIRELESS_SOUNDBAR">
        <source>With network standby off, the app cannot turn the soundbar on over the network.</source>
        <translation>With network standby off, the app cannot turn the soundbar on over the network.</translation>
    </message>
    <message id="PC_APP_PENDING_STRING89">
        <source>None</source>
        <translation>None</translation>
    </message>
    <message id="Pop">
        <source>Pop</source>
        <translation>Pop</translation>
    </message>
    <message id="Jazz">
        <source>Jazz</source>
        <translation>Jazz</translation>
    </message>
    <message id="Classic">
        <source>Classic</source>
        <translation>Classic</translation>
    </message>
    <message id="0">
        <source>0</source>
        <translation>0</translation>
    </message>
    <message id="1">
        <source>1</source>
        <translation>1</translation>
    </message>
    <message id="2">
        <source>2</source>
        <translation>2</translation>
    </message>
    <message id="3">
        <source>3</source>
        <translation>3</translation>
    </message>
    <message id="HTS_SID_MIX_CUSTOM">
        <source>Custom %@</source>
        <translation>Custom %@</translation>
    </message>
    <message id="HTS_SID_SAVE_THESE_EQUALIZER_SETTINGS">
        <source>Do you want to save these equalizer settings?</source>
        <translation>Do you want to save these equalizer settings?</translation>
    </message>
    <message id="HTS_SID_CAN_SAVE_UP_10_EQUALIZER_SETTINGS">
        <source>You can save up to 10 equalizer settings.</source>
        <translation>You can save up to 10 equalizer settings.</translation>
    </message>
    <message id="HTS_SID_EQUALIZER_SACVE">
        <source>Save Equalizer</source>
        <translation>Save Equalizer</translation>
    </message>
    <message id="HTS_SID_EQUALIZER_DELETE">
        <source>Delete Equalizer</source>
        <translation>Delete Equalizer</translation>
    </message>
    <message id="HTS_SID_DELETE_THESE_EQUALIZER_SETTINGS">
        <source>Do you want to delete these equalizer settings?</source>
        <translation>Do you want to delete these equalizer settings?</translation>
    </message>
    <message id="HTS_SID_EQUALIZER_EDIT_NAME">
        <source>Edit Equalizer Name</source>
        <translation>Edit Equalizer Name</translation>
    </message>
    <message id="Equalizer name can&apos;t be empty.">
        <source>Equalizer name can&apos;t be empty.</source>
        <translation>Equalizer name can&apos;t be empty.</translation>
    </message>
    <message id="HTS_SID_TITLES_NOT_CONTAIN_SPECIAL_CHAR">
        <source>Titles cannot contain these special characters.</source>
        <translation>Titles cannot contain these special characters.</translation>
    </message>
    <message id="HTS_SID_DEVICE_NOT_SUPPORTED">
        <source>This speaker does not support this setting.</source>
        <translation>This speaker does not support this setting.</translation>
    </message>
    <message id="HTS_SID_DEVICE_NOT_HAVE_FRONT_LED_LIGHT">
        <source>This speaker does not have a front LED light.</source>
        <translation>This speaker does not have a front LED light.</translation>
    </message>
    <message id="COM_BDP_SID_FIXED_TEXT">
        <source>Fixed</source>
        <translation>Fixed</translation>
    </message>
    <message id="COM_BDP_SID_VARIABLE_TEXT">
        <source>Variable</source>
        <translation>Variable</translation>
    </message>
    <message id="HTS_SID_SELECT_FIXED_WONT_COTROL_TETHRA">
        <source>With fixed output the volume of the Tethra device cannot be controlled from the speaker.</source>
        <translation>With fixed output the volume of the Tethra device cannot be controlled from the speaker.</translation>
    </message>
    <message id="HTS_SID_MIX_VOLUME_IS_FIXED">
        <source>The volume is fixed at %@.</source>
        <translation>The volume is fixed at %@.</translation>
    </message>
    <message id="HTS_SID_VOLUME_CONTROL_ENABLED_2CHANNELS">
        <source>Volume control is enabled. The output is 2 channels.</source>
        <translation>Volume control is enabled. The output is 2 channels.</translation>
    </message>
    <message id="HTS_SID_STEREO_SURROUND_SETUP">
        <source>Stereo/Surround Setup</source>
        <translation>Stereo/Surround Setup</translation>
    </message>
    <message id="HTS_SID_STEREO_SURROUND_TEST">
        <source>Stereo/Surround Test</source>
        <translation>Stereo/Surround Test</translation>
    </message>
    <message id="COM_SID_STEREO">
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message id="HTS_SID_SELECT_NUMBER_CHANNEL_SETUP">
        <source>Select the number of channels to set up. </source>
        <translation>Select the number of channels to set up. </translation>
    </message>
    <message id="HTS_SID_TAP_HOLD_SPEAKERS_BELOW_DRAG_DESIRED">
        <source>Press and hold a speaker below, then drag it to the position you want.</source>
        <translation>Press and hold a speaker below, then drag it to the position you want.</translation>
    </message>
    <message id="HTS_SID_NON_SOUNDBAR">
        <source>Soundbar</source>
        <translation>Soundbar</translation>
    </message>
    <message id="HTS_SID_CHANNEL">
        <source>Channels</source>
        <translation>Channels</translation>
    </message>
    <message id="COM_BDP_SID_POPUP_FRONT_LEFT_SPEAKER_SETTING_TEXT">
        <source>Front Left</source>
        <translation>Front Left</translation>
    </message>
    <message id="COM_BDP_SID_POPUP_FRONT_RIGHT_SPEAKER_SETTING_TEXT">
        <source>Front Right</source>
        <translation>Front Right</translation>
    </message>
    <message id="COM_SID_CENTER">
        <source>Center</source>
        <translation>Center</translation>
    </message>
    <message id="COM_STR_SPEAKER_SURROUND_R">
        <source>Surround Right</source>
        <translation>Surround Right</translation>
    </message>
    <message id="COM_STR_SPEAKER_SURROUND_L">
        <source>Surround Left</source>
        <translation>Surround Left</translation>
    </message>
    <message id="PC_APP_SURROUND_PLACE_ONE">
        <source>Drag a speaker from below to %@ to go on.</source>
        <translation>Drag a speaker from below to %@ to go on.</translation>
    </message>
    <message id="PC_APP_SURROUND_PLACE_SEVERAL">
        <source>Drag speakers from below to the %@ empty places to go on.</source>
        <translation>Drag speakers from below to the %@ empty places to go on.</translation>
    </message>
    <message id="PC_APP_SURROUND_NO_SPEAKER_TO_PLACE">
        <source>No other speaker is free to join: ungroup one to place it here.</source>
        <translation>No other speaker is free to join: ungroup one to place it here.</translation>
    </message>
    <message id="PC_APP_SURROUND_FORMING">
        <source>Forming the group of %@: waiting for the speakers to answer…</source>
        <translation>Forming the group of %@: waiting for the speakers to answer…</translation>
    </message>
    <message id="PC_APP_SURROUND_NO_ANSWER">
        <source>No answer came from %@: the group was not formed. Check that the speakers are on, then choose Done to try again.</source>
        <translation>No answer came from %@: the group was not formed. Check that the speakers are on, then choose Done to try again.</translation>
    </message>
    <message id="PC_APP_SURROUND_MAIN_IN_NO_SLOT">
        <source>Nothing was sent: %@ has no place in the arrangement. Choose Previous to place the speakers again.</source>
        <translation>Nothing was sent: %@ has no place in the arrangement. Choose Previous to place the speakers again.</translation>
    </message>
    <message id="HTS_SID_TEST_YOUR_SPEAKER">
        <source>Test your speakers</source>
        <translation>Test your speakers</translation>
    </message>
    <message id="COM_SID_START_TEST">
        <source>Start Test</source>
        <translation>Start Test</translation>
    </message>
    <message id="COM_SID_NOT_TESTING">
        <source>Stop Test</source>
        <translation>Stop Test</translation>
    </message>
    <message id="COM_STR_HTS_SPK_LEVEL_SETUP_KR_SPK">
        <source>Speaker level</source>
        <translation>Speaker level</translation>
    </message>
    <message id="PC_APP_AMAZON_PLAYLIST_COUNT">
        <source>Playlists</source>
        <translation>Playlists</translation>
    </message>
    <message id="Popular">
        <source>Popular</source>
        <translation>Popular</translation>
    </message>
    <message id="Home">
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message id="Explore">
        <source>Explore</source>
        <translation>Explore</translation>
    </message>
    <message id="Artist">
        <source>Artist</source>
        <translation>Artist</translation>
    </message>
    <message id="MYJUKE">
        <source>MYJUKE</source>
        <translation>MYJUKE</translation>
    </message>
    <message id="JUKE World">
        <source>JUKE World</source>
        <translation>JUKE World</translation>
    </message>
    <message id="Play Radio">
        <source>Play Radio</source>
        <translation>Play Radio</translation>
    </message>
    <message id="New Releases">
        <source>New Releases</source>
        <translation>New Releases</translation>
    </message>
    <message id="Play song">
        <source>Play song</source>
        <translation>Play song</translation>
    </message>
    <message id="재생">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="No.">
        <source>No.</source>
        <translation>No.</translation>
    </message>
    <message id="Buy">
        <source>Buy</source>
        <translation>Buy</translation>
    </message>
    <message id="Like">
        <source>Like</source>
        <translation>Like</translation>
    </message>
    <message id="PC_APP_DELETESONGMESSAGE">
        <source>Do you want to delete the selected songs?</source>
        <translation>Do you want to delete the selected songs?</translation>
    </message>
    <message id="PC_APP_PENDING_STRING27">
        <source>Do you want to delete the selected playlists?</source>
        <translation>Do you want to delete the selected playlists?</translation>
    </message>
    <message id="최신음악">
        <source>최신음악</source>
        <translation>최신음악</translation>
    </message>
    <message id="멜론차트">
        <source>멜론차트</source>
        <translation>멜론차트</translation>
    </message>
    <message id="멜론DJ">
        <source>멜론DJ</source>
        <translation>멜론DJ</translation>
    </message>
    <message id="마이뮤직">
        <source>마이뮤직</source>
        <translation>마이뮤직</translation>
    </message>
    <message id="검색">
        <source>검색</source>
        <translation>검색</translation>
    </message>
    <message id="홈">
        <source>홈</source>
        <translation>홈</translation>
    </message>
    <message id="추천">
        <source>추천</source>
        <translation>추천</translation>
    </message>
    <message id="기타">
        <source>기타</source>
        <translation>기타</translation>
    </message>
    <message id="COM_MIX_ENTER_THE_PASSWORD_FOR">
        <source>Enter the password for %@</source>
        <translation>Enter the password for %@</translation>
    </message>
    <message id="COM_SID_PLEASE_WAIT_KR_DOT">
        <source>Please wait.</source>
        <translation>Please wait.</translation>
    </message>
    <message id="COM_SID_RETRY">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="No answer from the speaker">
        <source>No answer from the speaker</source>
        <translation>No answer from the speaker</translation>
    </message>
    <message id="COM_TV_SID_CONNECT">
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message id="HTS_CONNECT_LAN_CALBE_TO_PORT_BACK_OF_SPEAKER">
        <source>Connect a network (LAN) cable from your router to the port on the back of the speaker, then click OK.</source>
        <translation>Connect a network (LAN) cable from your router to the port on the back of the speaker, then click OK.</translation>
    </message>
    <message id="HTS_SID_COM_OPEN_WIRELESS_SETTINGS_PW">
        <source>Open your computer's wireless settings and join the speaker's network with that password. </source>
        <translation>Open your computer's wireless settings and join the speaker's network with that password. </translation>
    </message>
    <message id="HTS_SID_CONNECTING_PC_AND_SPEAKER">
        <source>Connecting your computer and the speaker.</source>
        <translation>Connecting your computer and the speaker.</translation>
    </message>
    <message id="HTS_SID_CONNECTION_COMPLETE">
        <source>Connection Complete</source>
        <translation>Connection Complete</translation>
    </message>
    <message id="HTS_SID_CONNECT_NOW">
        <source>Connect Now</source>
        <translation>Connect Now</translation>
    </message>
    <message id="HTS_SID_CONNECT_VELMORA_FERROLYN_QUILLMESH">
        <source>Connect your Velmora Ferrolyn speaker to Quillmesh.</source>
        <translation>Connect your Velmora Ferrolyn speaker to Quillmesh.</translation>
    </message>
    <message id="HTS_SID_DONT_TOUCH_SPK_WHEN_TOUCHED_INITIAL_FAIL">
        <source>Do not touch the speaker's top panel while it is being set up: a touch can make the set-up fail.</source>
        <translation>Do not touch the speaker's top panel while it is being set up: a touch can make the set-up fail.</translation>
    </message>
    <message id="HTS_SID_ENJOY_MORE_FEATURES_LISTENING_EXPERIENCE">
        <source>Enjoy more features and a better listening experience.</source>
        <translation>Enjoy more features and a better listening experience.</translation>
    </message>
    <message id="HTS_SID_MIX_NETWORK_NAME">
        <source>Network name: %@</source>
        <translation>Network name: %@</translation>
    </message>
    <message id="HTS_SID_MIX_PASSWORD">
        <source>Password: %@</source>
        <translation>Password: %@</translation>
    </message>
    <message id="HTS_SID_MIX_SPEAKER_NAME">
        <source>Speaker name: %@</source>
        <translation>Speaker name: %@</translation>
    </message>
    <message id="HTS_SID_MIX_WHEN_U_HEAR_TAP_NEXT">
        <source>When you hear %@, click Next.</source>
        <translation>When you hear %@, click Next.</translation>
    </message>
    <message id="HTS_SID_NOT_ABLE_CONNECT_NETWORK_USING_WIRED_CONNECTION">
        <source>Such speakers cannot join the network through a wired connection.</source>
        <translation>Such speakers cannot join the network through a wired connection.</translation>
    </message>
    <message id="HTS_SID_PRESS_HOLD_BUTTON_FIVE_SEC">
        <source>Press and hold the Wi-Fi Setup button on the speaker for 5 seconds.</source>
        <translation>Press and hold the Wi-Fi Setup button on the speaker for 5 seconds.</translation>
    </message>
    <message id="HTS_SID_PROBLEM_SETTING_SPEAKER_PW_NAME_MSG">
        <source>There was a problem setting up the speaker. Check the network name and password, then try again.</source>
        <translation>There was a problem setting up the speaker. Check the network name and password, then try again.</translation>
    </message>
    <message id="HTS_SID_RETURN_TO_THIS_PROGRAM_UPON_COMPLETION">
        <source>Return to this program when you are done.</source>
        <translation>Return to this program when you are done.</translation>
    </message>
    <message id="HTS_SID_SELECT_ADEVICE_COLON">
        <source>Select a device:</source>
        <translation>Select a device:</translation>
    </message>
    <message id="HTS_SID_SETUP_FAMILY_TOUCH_PANEL">
        <source>Speaker with a touch panel</source>
        <translation>Speaker with a touch panel</translation>
    </message>
    <message id="HTS_SID_SETUP_FAMILY_WIFI_SETUP_BUTTON">
        <source>Speaker with a Wi-Fi Setup button</source>
        <translation>Speaker with a Wi-Fi Setup button</translation>
    </message>
    <message id="HTS_SID_SETUP_FAMILY_WPS_BUTTON">
        <source>Soundbar or speaker with a WPS button</source>
        <translation>Soundbar or speaker with a WPS button</translation>
    </message>
    <message id="HTS_SID_SETUP_NETWORK_COLON">
        <source>Network:</source>
        <translation>Network:</translation>
    </message>
    <message id="HTS_SID_SETUP_PASSWORD_COLON">
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message id="HTS_SID_SETUP_SPEAKER_COLON">
        <source>Speaker:</source>
        <translation>Speaker:</translation>
    </message>
    <message id="HTS_SID_SETUP_WIFI">
        <source>Wi-Fi Setup</source>
        <translation>Wi-Fi Setup</translation>
    </message>
    <message id="HTS_SID_SOME_SPEAKER_NOT_HAVE_LAN_PORT">
        <source>Some speakers have no LAN port.</source>
        <translation>Some speakers have no LAN port.</translation>
    </message>
    <message id="HTS_SID_SPEAKER_CONNECTED">
        <source>The speaker is connected to your network.</source>
        <translation>The speaker is connected to your network.</translation>
    </message>
    <message id="HTS_SID_SPEAKER_NOT_WIFI_WPS_SETUP_BUTTON_5SEC_NEW">
        <source>Press and hold the Wi-Fi Setup button on the back of the speaker for 5 seconds, until its indicator blinks, then click Next.</source>
        <translation>Press and hold the Wi-Fi Setup button on the back of the speaker for 5 seconds, until its indicator blinks, then click Next.</translation>
    </message>
    <message id="HTS_SID_US_TO_LOOK_FOR_ANOTHER_SPEAKER">
        <source>Do you want to set up another speaker?</source>
        <translation>Do you want to set up another speaker?</translation>
    </message>
    <message id="HTS_SID_WPS_WIFI_SETUP_BUTTON_5_SEC_NET_NEW">
        <source>Press and hold the WPS/Wi-Fi Setup button on the speaker for 5 seconds, until its indicator blinks, then click Next.</source>
        <translation>Press and hold the WPS/Wi-Fi Setup button on the speaker for 5 seconds, until its indicator blinks, then click Next.</translation>
    </message>
    <message id="HTS_SID_WRITE_DOWN_NETWORK_NAME_AND_PASSWORD_SHOWN_ABOVE">
        <source>Write down the network name and password shown above. </source>
        <translation>Write down the network name and password shown above. </translation>
    </message>
    <message id="PC_APP_PENDING_STRING86">
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message id="PC_APP_DMS_SHARE_THIS_COMPUTERS_MUSIC">
        <source>Share this computer's music</source>
        <translation>Share this computer's music</translation>
    </message>
    <message id="PC_APP_PENDING_STRING87">
        <source>Connection Failed</source>
        <translation>Connection Failed</translation>
    </message>
    <message id="PC_APP_SETUP_CONNECTING_WAITED">
        <source>Waited %@ s so far; this takes up to about a minute.</source>
        <translation>Waited %@ s so far; this takes up to about a minute.</translation>
    </message>
    <message id="PC_APP_SETUP_FAILED_NOT_FOUND_MANUAL">
        <source>The computer could not reach the speaker on its set-up network. Check that the speaker is in set-up mode as the instructions show, then choose Retry, or join its set-up network yourself with Manual.</source>
        <translation>The computer could not reach the speaker on its set-up network. Check that the speaker is in set-up mode as the instructions show, then choose Retry, or join its set-up network yourself with Manual.</translation>
    </message>
    <message id="PC_APP_SETUP_FAILED_NOT_ANSWERING_WIRED">
        <source>The speaker was found but did not answer. Choose Retry to set it up again, or Wired to connect it with a network cable.</source>
        <translation>The speaker was found but did not answer. Choose Retry to set it up again, or Wired to connect it with a network cable.</translation>
    </message>
    <message id="PC_APP_SETUP_FAILED_WIRED_NOT_FOUND">
        <source>The speaker was not found on your network. Check its network cable, then choose Retry, or Wired to wait for it again.</source>
        <translation>The speaker was not found on your network. Check its network cable, then choose Retry, or Wired to wait for it again.</translation>
    </message>
    <message id="Password can't be empty.">
        <source>The password cannot be empty.</source>
        <translation>The password cannot be empty.</translation>
    </message>
    <message id="Please connect to prefered wifi AP.">
        <source>Please connect this computer to your Wi-Fi network first.</source>
        <translation>Please connect this computer to your Wi-Fi network first.</translation>
    </message>
    <message id="Wrong password">
        <source>Wrong password</source>
        <translation>Wrong password</translation>
    </message>
    <message id="&quot;Wi-Fi setup is ready&quot;">
        <source>"Wi-Fi setup is ready"</source>
        <translation>"Wi-Fi setup is ready"</translation>
    </message>
    <message id="previousWiFiApName nil">
        <source>This computer is not connected to a Wi-Fi network.</source>
        <translation>This computer is not connected to a Wi-Fi network.</translation>
    </message>
    <message id="speaker list count 0">
        <source>No speaker was found.</source>
        <translation>No speaker was found.</translation>
    </message>
    <message id="wireless card has been turn off">
        <source>Wi-Fi is turned off.</source>
        <translation>Wi-Fi is turned off.</translation>
    </message>
    <message id="Presets">
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message id="My Favorite">
        <source>My Favorite</source>
        <translation>My Favorite</translation>
    </message>
    <message id="Remove stations from favorites?">
        <source>Remove stations from favorites?</source>
        <translation>Remove stations from favorites?</translation>
    </message>
    <message id="Delete Station">
        <source>Delete Station</source>
        <translation>Delete Station</translation>
    </message>
    <message id="COM_TV_SID_MIN">
        <source>min</source>
        <translation>min</translation>
    </message>
    <message id="HTS_SID_SLEEP_TIMER_NOT_CURRENTLY_AVAILABLE_SPEAKER_CHECK">
        <source>Sleep Timer is not currently available for this speaker. To set the Sleep Timer, you must first remove this speaker from its group.</source>
        <translation>Sleep Timer is not currently available for this speaker. To set the Sleep Timer, you must first remove this speaker from its group.</translation>
    </message>
    <message id="HTS_SID_SLEEP_TIMER_NOT_AVAIL_WHEN_OFF">
        <source>Sleep Timer is not available when the soundbar is turned off.</source>
        <translation>Sleep Timer is not available when the soundbar is turned off.</translation>
    </message>
    <message id="Started">
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message id="Paused">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="Play">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="Album">
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message id="Sort by Date">
        <source>Sort by Date</source>
        <translation>Sort by Date</translation>
    </message>
    <message id="Sort by A-Z">
        <source>Sort by A-Z</source>
        <translation>Sort by A-Z</translation>
    </message>
    <message id="PC_APP_TUNEIN_FAVORITES_DELETE_FEWSTATIONST">
        <source>Do you want to delete the selected stations?</source>
        <translation>Do you want to delete the selected stations?</translation>
    </message>
    <message id="Browse Genre Station">
        <source>Browse Genre Station</source>
        <translation>Browse Genre Station</translation>
    </message>
    <message id="Enter artist, genre, or track to create a station">
        <source>Enter artist, genre, or track to create a station</source>
        <translation>Enter artist, genre, or track to create a station</translation>
    </message>
    <message id="Artists">
        <source>Artists</source>
        <translation>Artists</translation>
    </message>
    <message id="Albums">
        <source>Albums</source>
        <translation>Albums</translation>
    </message>
    <message id="Search Amazon Music">
        <source>Search Amazon Music</source>
        <translation>Search Amazon Music</translation>
    </message>
    <message id="Shop Amazon Music">
        <source>Shop Amazon Music</source>
        <translation>Shop Amazon Music</translation>
    </message>
    <message id="No music in your library matches %@. Search for it on Amazon Music.">
        <source>No music in your library matches %@. Search for it on Amazon Music.</source>
        <translation>No music in your library matches %@. Search for it on Amazon Music.</translation>
    </message>
    <message id="There is no music in your Amazon Music library yet.">
        <source>There is no music in your Amazon Music library yet.</source>
        <translation>There is no music in your Amazon Music library yet.</translation>
    </message>
    <message id="COM_SID_AUTO">
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message id="2.4 GHZ">
        <source>2.4 GHz</source>
        <translation>2.4 GHz</translation>
    </message>
    <message id="5 GHZ">
        <source>5 GHz</source>
        <translation>5 GHz</translation>
    </message>
    <message id="150 Hz">
        <source>150 Hz</source>
        <translation>150 Hz</translation>
    </message>
    <message id="300 Hz">
        <source>300 Hz</source>
        <translation>300 Hz</translation>
    </message>
    <message id="600 Hz">
        <source>600 Hz</source>
        <translation>600 Hz</translation>
    </message>
    <message id="1.2 kHz">
        <source>1.2 kHz</source>
        <translation>1.2 kHz</translation>
    </message>
    <message id="2.5 kHz">
        <source>2.5 kHz</source>
        <translation>2.5 kHz</translation>
    </message>
    <message id="5 kHz">
        <source>5 kHz</source>
        <translation>5 kHz</translation>
    </message>
    <message id="10 kHz">
        <source>10 kHz</source>
        <translation>10 kHz</translation>
    </message>
    <message id="%1 dB">
        <source>%1 dB</source>
        <translation>%1 dB</translation>
    </message>
    <message id="HTS_SID_RECONNECTING_TO_HUB">
        <source>Reconnecting to the hub. This may take a moment.</source>
        <translation>Reconnecting to the hub. This may take a moment.</translation>
    </message>
    <message id="Can&apos;t initialize tcp socket.">
        <source>Can&apos;t initialize tcp socket.</source>
        <translation>Can&apos;t initialize tcp socket.</translation>
    </message>
    <message id="Error, hub returns error.">
        <source>Error, hub returns error.</source>
        <translation>Error, hub returns error.</translation>
    </message>
    <message id="HTS_SID_WELCOME_QUICK_TUTORIAL_TO_HELP_ENJOY_VELMORA_QUILLMESH">
        <source>Welcome! Take this quick tutorial to help you enjoy Velmora Quillmesh.</source>
        <translation>Welcome! Take this quick tutorial to help you enjoy Velmora Quillmesh.</translation>
    </message>
    <message id="PC_APP_COM_SID_SELECT_THE_SPK_YOU_WANT_TO_USE_DOT">
        <source>Select the speaker you want to use.</source>
        <translation>Select the speaker you want to use.</translation>
    </message>
    <message id="HTS_SID_GROUPED_SPEAKERS_PLAY_SAME_MUSIC">
        <source>Grouped speakers play the same music.</source>
        <translation>Grouped speakers play the same music.</translation>
    </message>
    <message id="HTS_SID_ASSIGN_SEPARATE_SOUND_CHANNELS_FIVE_SPEAKER">
        <source>Assign separate sound channels to up to five speakers for surround sound.</source>
        <translation>Assign separate sound channels to up to five speakers for surround sound.</translation>
    </message>
    <message id="HTS_SID_IF_COMPUTER_NOT_SUPPORT_WI_FIINITIAL_SETUP_USING_THE_MOBILE_APP">
        <source>If your computer does not support Wi-Fi, do the initial setup with the mobile app.</source>
        <translation>If your computer does not support Wi-Fi, do the initial setup with the mobile app.</translation>
    </message>
    <message id="HTS_SID_ALL_SPEAKER">
        <source>All speakers</source>
        <translation>All speakers</translation>
    </message>
    <message id="Front L+R">
        <source>Front L+R</source>
        <translation>Front L+R</translation>
    </message>
    <message id="PC_APP_MENU_SETTINGS_VELMORAQUILLMESH_WIFIREGION">
        <source>Wi-Fi region</source>
        <translation>Wi-Fi region</translation>
    </message>
    <message id="HUB">
        <source>Hub</source>
        <translation>Hub</translation>
    </message>
</context>
</TS>
