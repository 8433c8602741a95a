# What differs from one run of the fixture suite to the next, replaced by a
# fixed placeholder. Nothing else is touched.
#
# Thread ids in panic reports: "thread 'NAME' (12345) panicked" (also inside
# JSON strings and XML character data).
s/\(thread '[^']*' \)([0-9][0-9]*)/\1(<tid>)/g
# Wall time of the run in the readable summaries: "finished in 0.02s".
s/finished in [0-9][0-9]*\.[0-9][0-9]*s/finished in <seconds>s/g
# Wall time of the run in the JSON summary: "exec_time": 0.0123.
s/"exec_time": [0-9][0-9.e+-]*/"exec_time": <seconds>/g
